# The host's imports load libcalvex.so and compare with psql and psycopg2.
if(TAVRO_BENCH)
  target_link_libraries(bench_host_import_bench PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(bench_host_import_bench calvex)
  target_compile_definitions(bench_host_import_bench PRIVATE TAVRO_CALVEX_LIB="$<TARGET_FILE:calvex>")
endif()
