# The template view painting benchmark links the report library and cairo.
if(TAVRO_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TEMPLATEVIEW_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(bench_templateview_bench PRIVATE report PkgConfig::TEMPLATEVIEW_BENCH_CAIRO)
endif()
