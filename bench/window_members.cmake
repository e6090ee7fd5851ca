# The window members benchmark: reads and writes of members by name through
# GetIDsOfNames and Invoke on a button, a grid and a bare window object,
# beside python3 getattr and setattr on an object of as many members.
if(TAVRO_BENCH)
  target_link_libraries(bench_window_members_bench PRIVATE automation script)
endif()
