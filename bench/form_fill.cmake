# The list fill benchmark: a list box of a form filled from a PostgreSQL
# query beside loading the same rows into a data cursor.
if(TAVRO_BENCH)
  target_link_libraries(bench_form_fill_bench PRIVATE formcontrols)
endif()
