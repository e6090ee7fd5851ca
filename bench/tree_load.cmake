# The tree load benchmark: the tree control's loads and adds beside
# python3 building the same hierarchy.
if(TAVRO_BENCH)
  target_link_libraries(bench_tree_load_bench PRIVATE forms_tree)
endif()
