# The node data benchmark links the node exchange.
if(TAVRO_BENCH)
  target_link_libraries(bench_nodedata_bench PRIVATE service_nodes)
endif()
