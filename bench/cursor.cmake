# The data cursor benchmark compares with SQLite's in-memory database
# through its C API.
if(TAVRO_BENCH)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(bench_cursor_bench PRIVATE SQLite::SQLite3)
endif()
