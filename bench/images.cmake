# The picture table benchmark links the report library.
if(TAVRO_BENCH)
  target_link_libraries(bench_images_bench PRIVATE report)
endif()
