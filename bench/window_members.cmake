# The window members benchmark: reads of a shared window property by name
# through GetIDsOfNames and Invoke, beside python3 getattr and lua5.4 field
# access on objects of as many members.
if(TAVRO_BENCH)
  target_link_libraries(bench_window_members_bench PRIVATE automation)
endif()
