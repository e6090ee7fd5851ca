# The FTP job benchmark loads libcalvex.so and compares with curl -T.
if(TAVRO_BENCH)
  target_link_libraries(bench_ftp_job_bench PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(bench_ftp_job_bench calvex)
  target_compile_definitions(bench_ftp_job_bench PRIVATE TAVRO_CALVEX_LIB="$<TARGET_FILE:calvex>")
endif()
