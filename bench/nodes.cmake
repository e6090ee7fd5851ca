# The node transfer benchmark links the node exchange.
if(TAVRO_BENCH)
  target_link_libraries(bench_nodes_bench PRIVATE service_nodes)
endif()
