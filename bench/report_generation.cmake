# The report generation benchmark runs a report through the report library.
if(TAVRO_BENCH)
  target_link_libraries(bench_report_generation_bench PRIVATE report)
endif()
