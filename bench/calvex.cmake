# The host interface benchmark loads libcalvex.so and compares with Lua 5.4.
if(TAVRO_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
  target_link_libraries(bench_calvex_bench PRIVATE PkgConfig::LUA54 ${CMAKE_DL_LIBS})
  add_dependencies(bench_calvex_bench calvex)
  target_compile_definitions(bench_calvex_bench PRIVATE TAVRO_CALVEX_LIB="$<TARGET_FILE:calvex>")
endif()
