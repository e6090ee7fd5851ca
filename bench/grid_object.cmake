# The grid object benchmark: a script's reads of a grid's recno and of a
# field member beside python3 (__getattr__) and Lua 5.4 (__index).
if(TAVRO_BENCH)
  target_link_libraries(bench_grid_object_bench PRIVATE automation script)
endif()
