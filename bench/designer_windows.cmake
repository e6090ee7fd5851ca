# The designer's template window benchmark opens templates in the designer's
# own main window.
if(TAVRO_BENCH)
  target_link_libraries(bench_designer_windows_bench PRIVATE designer)
endif()
