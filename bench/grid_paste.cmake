# The grid paste benchmark: a spreadsheet's tab-separated price list pasted
# into a grid, with and without VALID scripts, beside Python's csv reader.
if(TAVRO_BENCH)
  target_link_libraries(bench_grid_paste_bench PRIVATE forms_grid)
endif()
