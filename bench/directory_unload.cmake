# The directory unload benchmark links the exchange library (pg_dump is
# the peer).
if(TAVRO_BENCH)
  target_include_directories(bench_directory_unload_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_directory_unload_bench PRIVATE exchange tsql)
endif()
