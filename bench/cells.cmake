# The cell painting benchmark links the controls and cairo.
if(TAVRO_BENCH)
  target_link_libraries(bench_cells_bench PRIVATE controls)
endif()
