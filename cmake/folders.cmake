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
  tavro_share_pch(${name} code)
endfunction()

# Every ctest test runs in a folder of its own (its current folder, TMPDIR,
# HOME and XDG folders), removed when it ends: tests/sandbox.sh. A test whose
# command is a built program gets it through the program's test launcher;
# other commands start with ${TAVRO_SANDBOX}.
set(TAVRO_SANDBOX bash ${PROJECT_SOURCE_DIR}/tests/sandbox.sh)
function(tavro_sandboxed target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${TAVRO_SANDBOX}")
endfunction()

# One GoogleTest program per source folder: tests/<folder>/*.cpp.
function(tavro_folder_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  add_executable(${name} ${sources})
  tavro_sandboxed(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  tavro_share_pch(${name} test)
  tavro_test_options(${name})
  tavro_add_gtest(${name} "TAVRO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
endfunction()

# Long GoogleTest programs that mostly wait (on X servers, cupsd, database
# clusters, office conversions) run as several ctest tests, each a share of
# the program's tests (GoogleTest's sharding) in a process of its own with
# servers of its own, so that ctest runs the shares side by side.
set(TAVRO_TEST_SHARDS x11_tests=5 listview_tests=2 designer_tests=2)

# Adds the ctest test(s) of a GoogleTest program: one test named after the
# program, or name_1of3, name_2of3, ... when it runs in shares. ARGN: the
# tests' environment (VAR=value items).
function(tavro_add_gtest name)
  set(shards 1)
  foreach(item ${TAVRO_TEST_SHARDS})
    if(item MATCHES "^${name}=([0-9]+)$")
      set(shards ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(shards EQUAL 1)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    if(ARGN)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARGN}")
    endif()
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${name}_${number}of${shards})
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    set(environment ${ARGN} GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
  endforeach()
endfunction()

# Precompiled headers (TAVRO_PCH=ON): one per kind of target, compiled once
# and reused by every target of that kind.
#   code  libraries and programs: cmake/pch_std.h, the standard headers
#   test  GoogleTest programs:    cmake/pch_test.h, the same and GoogleTest
# Off by default: with gcc 12 at -O2 -g a source compiled with either header
# took longer than without it (loading the 80-130 MB header costs more than
# reading the few standard headers a source includes).
# A precompiled header is used only where it was made with the same options,
# so each kind's header belongs to a small target of its own (tavro_pch_code,
# tavro_pch_test) made here, with the options every target gets (the
# top-level compile options, the sanitizers); the others reuse it. A target
# whose own options change the code (-fsanitize, -fPIC, a -D that the
# standard headers read) gets gcc's warning "not used because ..."
# (-Winvalid-pch, an error in CI): give it TAVRO_NO_PCH instead, as the fuzz
# targets do. Options a header does not read (warnings, most -D, include
# folders) are fine. The libraries that the shared extension library links
# are position-independent (-fPIC, set in the top CMakeLists.txt); their
# header would need a code header of its own if TAVRO_PCH were turned on.
function(tavro_share_pch target kind)
  get_target_property(no_pch ${target} TAVRO_NO_PCH)
  if(TAVRO_PCH AND NOT no_pch)
    target_precompile_headers(${target} REUSE_FROM tavro_pch_${kind})
  endif()
endfunction()

# Called last by the top-level CMakeLists.txt, for every target however it
# was made (plain add_executable or add_library too): gives each library and
# program that has no precompiled header yet the one of its kind (test when
# it links GoogleTest), and keeps the sources of cmake/unity_alone.txt out of
# unity batches.
function(tavro_finish_targets)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/unity_alone.txt)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/unity_alone.txt alone REGEX "^[^#]")
  list(TRANSFORM alone PREPEND ${PROJECT_SOURCE_DIR}/)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(sources ${target} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.cpp$")
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR NOT sources)
        continue()
      endif()
      get_target_property(folder ${target} SOURCE_DIR)
      foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE path)
        if(path IN_LIST alone)
          set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
      get_target_property(own ${target} PRECOMPILE_HEADERS)
      get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      if(NOT TAVRO_PCH OR own OR reuse)
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      if("GTest::gtest" IN_LIST links)
        tavro_share_pch(${target} test)
      else()
        tavro_share_pch(${target} code)
      endif()
    endforeach()
  endwhile()
endfunction()

# Options of a test program's own sources. They are compiled with -Og: a
# third faster than -O2, and the code under test (the libraries) keeps the
# build type's optimisation. GCC 12 reports out-of-bounds copies inside
# libstdc++'s std::string when test assertions build strings with operator+
# (false positives of its -Wstringop-overflow, -Warray-bounds and -Wrestrict
# on inlined string code); the libraries and programs keep all three warnings.
function(tavro_test_options target)
  target_compile_options(${target} PRIVATE -Og)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-restrict -Wno-stringop-overflow)
  endif()
endfunction()

# The targets that own the two shared headers.
option(TAVRO_PCH "Precompile common headers, one per kind of target" OFF)
if(TAVRO_PCH)
  find_package(GTest REQUIRED)
  add_library(tavro_pch_code STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp)
  target_precompile_headers(tavro_pch_code PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_std.h)
  add_library(tavro_pch_test STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp)
  target_link_libraries(tavro_pch_test PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(tavro_pch_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(tavro_pch_test PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_test.h)
  tavro_test_options(tavro_pch_test)
endif()
