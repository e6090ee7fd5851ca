# The list box object benchmark: additem with autogrow and search through
# the evaluator beside python3.
if(TAVRO_BENCH)
  target_link_libraries(bench_listbox_object_bench PRIVATE automation script formcontrols)
endif()
