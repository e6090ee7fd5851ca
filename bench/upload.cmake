# The upload benchmark runs scripts through the evaluator.
if(TAVRO_BENCH)
  target_link_libraries(bench_upload_bench PRIVATE script)
endif()
if(TAVRO_BENCH)
  target_link_libraries(bench_ndx_bench PRIVATE script)
endif()
