# The network benchmark links the data-management client.
if(TAVRO_BENCH)
  target_link_libraries(bench_net_bench PRIVATE net)
endif()
