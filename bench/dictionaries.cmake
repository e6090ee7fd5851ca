# The picker benchmark builds the function tree through the report library.
if(TAVRO_BENCH)
  target_link_libraries(bench_dictionaries_bench PRIVATE report)
endif()
