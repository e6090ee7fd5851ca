# The forms metadata benchmark: cached lookups beside a Python dict, and
# translations into SQL beside python3-sqlglot's parser of the same texts.
if(TAVRO_BENCH)
  target_link_libraries(bench_forms_metadata_bench PRIVATE forms script)
endif()
