# The picture strip benchmark loads libcalvex.so beside Pillow.
if(TAVRO_BENCH)
  target_link_libraries(bench_picture_bench PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(bench_picture_bench calvex)
  target_compile_definitions(bench_picture_bench PRIVATE TAVRO_CALVEX_LIB="$<TARGET_FILE:calvex>"
                             TAVRO_BENCH_SOURCE="${CMAKE_CURRENT_SOURCE_DIR}")
endif()
