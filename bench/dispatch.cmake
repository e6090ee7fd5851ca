# The dispatch benchmark: a script's increments of a dynamic property of an
# automation object beside the same loop in python3 on an object attribute.
if(TAVRO_BENCH)
  target_link_libraries(bench_dispatch_bench PRIVATE automation script)
endif()
