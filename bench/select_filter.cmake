# The selection window's grid filtering and the box's marking of chosen
# codes beside SQLite and Python.
if(TAVRO_BENCH)
  target_link_libraries(bench_select_filter_bench PRIVATE formselect)
endif()
