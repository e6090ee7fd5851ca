# The grid loading and scrolling benchmark links the grid and cairo.
if(TAVRO_BENCH)
  target_link_libraries(bench_grid_load_bench PRIVATE forms_grid)
endif()
