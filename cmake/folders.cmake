# One library target per source folder: every .cpp directly in the folder (or
# in each folder named by DIRS, relative to the calling CMakeLists.txt) is
# part of it. The include root is the repository, so code includes
# "core/text/cstring.h", "platform/kernel/windef.h" and so on; which folder
# may include which is checked by scripts/check-layers.py (run by the tests).
function(tavro_folder_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tavro_precompile(${name} ${PROJECT_SOURCE_DIR}/cmake/pch_std.h)
endfunction()

# Precompiled headers: the standard headers for libraries and programs, with
# GoogleTest added for test programs (TAVRO_PCH=OFF builds without them).
option(TAVRO_PCH "Precompile common headers" ON)
function(tavro_precompile target header)
  if(TAVRO_PCH)
    target_precompile_headers(${target} PRIVATE ${header})
  endif()
endfunction()

# One GoogleTest program per source folder: tests/<folder>/*.cpp.
function(tavro_folder_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  tavro_precompile(${name} ${PROJECT_SOURCE_DIR}/cmake/pch_test.h)
  tavro_test_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TAVRO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
endfunction()

# GCC 12 reports out-of-bounds copies inside libstdc++'s std::string when
# test assertions build strings with operator+ (false positives of its -Wstringop-overflow,
# -Warray-bounds and -Wrestrict on inlined string code); the libraries and
# programs keep all three warnings.
function(tavro_test_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-restrict -Wno-stringop-overflow)
  endif()
endfunction()
