# The tree walk benchmark: a script fills the tree object from PostgreSQL
# and walks it, beside python3 doing the same on psql output.
if(TAVRO_BENCH)
  target_include_directories(bench_tree_walk_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_tree_walk_bench PRIVATE automation script forms_tree)
endif()
