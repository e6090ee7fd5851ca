# The designer's start-up benchmark runs the designer's own start steps.
if(TAVRO_BENCH)
  target_link_libraries(bench_designer_start_bench PRIVATE designer)
endif()
