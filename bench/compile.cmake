# The compile benchmark compares with Lua 5.4 (linked) and Python (run).
if(TAVRO_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
  target_link_libraries(bench_compile_bench PRIVATE script PkgConfig::LUA54)
endif()
