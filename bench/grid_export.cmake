# The grid's HTML table and clipboard data beside Python building the same text.
if(TAVRO_BENCH)
  target_link_libraries(bench_grid_export_bench PRIVATE forms_grid)
endif()
