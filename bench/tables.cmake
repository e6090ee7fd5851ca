# The table benchmark compares with SQLite through its C API.
if(TAVRO_BENCH)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(bench_table_bench PRIVATE SQLite::SQLite3)
endif()
