# The drag-and-drop payload benchmark: the private clipboard block packed
# and read back beside python3's struct on the same layout.
if(TAVRO_BENCH)
  target_link_libraries(bench_dnd_payload_bench PRIVATE automation)
endif()
