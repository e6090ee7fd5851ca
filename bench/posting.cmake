# The posting benchmark runs a worker's posting in process.
if(TAVRO_BENCH)
  target_link_libraries(bench_posting_bench PRIVATE service_upload)
endif()
