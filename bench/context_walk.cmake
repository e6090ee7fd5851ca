# The context-walk benchmark runs scripts through the evaluator.
if(TAVRO_BENCH)
  target_link_libraries(bench_context_walk_bench PRIVATE script)
endif()
