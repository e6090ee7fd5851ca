# The grid's sort, select-all and mark-all beside Python and SQLite.
if(TAVRO_BENCH)
  target_link_libraries(bench_grid_marks_bench PRIVATE forms_grid)
endif()
