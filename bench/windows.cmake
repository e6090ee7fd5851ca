# The window layer's benchmarks link the window manager and the drawing
# layer (and, for painting, the X11 display and a private Xvfb).
if(TAVRO_BENCH)
  target_link_libraries(bench_windows_bench PRIVATE platform_gui)
  target_link_libraries(bench_paint_bench PRIVATE platform_gui)
endif()
if(TAVRO_BENCH)
  target_link_libraries(bench_editor_bench PRIVATE editor)
endif()
if(TAVRO_BENCH)
  target_link_libraries(bench_enter_text_bench PRIVATE report)
endif()
