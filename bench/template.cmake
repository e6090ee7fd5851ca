# The template storage benchmark saves and loads through the report library.
if(TAVRO_BENCH)
  target_link_libraries(bench_template_bench PRIVATE report)
endif()
