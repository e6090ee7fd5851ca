# The export benchmark runs GETJSON and PARSEXML through the evaluator.
if(TAVRO_BENCH)
  target_link_libraries(bench_export_bench PRIVATE script)
endif()
