# The Frontol import benchmark runs a file pass of the upload in process.
if(TAVRO_BENCH)
  target_link_libraries(bench_frontol_import_bench PRIVATE service_upload)
endif()
