# The service benchmark starts the service program and links its settings.
if(TAVRO_BENCH)
  target_link_libraries(bench_service_bench PRIVATE service net)
  add_dependencies(bench_service_bench dunvane)
endif()
