# Selecting every found cell of a template links the report library.
if(TAVRO_BENCH)
  target_link_libraries(bench_template_find_bench PRIVATE report)
endif()
