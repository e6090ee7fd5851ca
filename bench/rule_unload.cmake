# The rule unload benchmark links the exchange library (pg_dump and psql
# are the peers).
if(TAVRO_BENCH)
  target_include_directories(bench_rule_unload_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_rule_unload_bench PRIVATE exchange tsql)
endif()
