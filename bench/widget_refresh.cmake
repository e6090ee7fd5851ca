# The widget panel refresh benchmark runs beside Lua 5.4 (linked).
if(TAVRO_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
  target_link_libraries(bench_widget_refresh_bench PRIVATE forms_widget PkgConfig::LUA54)
endif()
