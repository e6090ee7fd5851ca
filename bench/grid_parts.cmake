# The grid part objects benchmark: a script's reads of
# grid.column(2).width and grid.cell(5, 3).value, a part object made per read,
# beside python3.
if(TAVRO_BENCH)
  target_link_libraries(bench_grid_parts_bench PRIVATE automation script)
endif()
