# The exchange package benchmark links the exchange library and the
# renderer (the psql peer runs the rendered statements).
if(TAVRO_BENCH)
  target_include_directories(bench_exchange_packages_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_exchange_packages_bench PRIVATE exchange tsql)
endif()
