# The transfer benchmark links the HTTP and FTP clients.
if(TAVRO_BENCH)
  target_link_libraries(bench_transfer_bench PRIVATE net)
endif()
