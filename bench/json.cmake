# The JSON benchmark compares with nlohmann-json (and Python's json module,
# run as a program).
if(TAVRO_BENCH)
  find_package(nlohmann_json REQUIRED)
  target_link_libraries(bench_json_bench PRIVATE nlohmann_json::nlohmann_json)
endif()
