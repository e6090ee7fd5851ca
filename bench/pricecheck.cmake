# The price-checker benchmark runs the price-checker server in process.
if(TAVRO_BENCH)
  target_link_libraries(bench_pricecheck_bench PRIVATE service_equipment)
endif()
