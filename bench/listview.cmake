# The report grid benchmark links the grid and cairo.
if(TAVRO_BENCH)
  target_link_libraries(bench_listview_bench PRIVATE listview)
endif()
