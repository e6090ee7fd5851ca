# The form build benchmark: a form of 200 controls read from PostgreSQL to
# EVENT_INIT beside python3's xml.etree parse of the same description.
if(TAVRO_BENCH)
  target_link_libraries(bench_form_build_bench PRIVATE formwindow)
endif()
