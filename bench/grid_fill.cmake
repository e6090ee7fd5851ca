# The grid refill benchmark runs the grid's fill beside Lua 5.4 (linked).
if(TAVRO_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
  target_link_libraries(bench_grid_fill_bench PRIVATE forms_grid PkgConfig::LUA54)
endif()
