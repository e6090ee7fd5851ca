# -DTAVRO_SANITIZE=ON builds everything (libraries, programs, tests) with
# AddressSanitizer and UndefinedBehaviorSanitizer; undefined behaviour stops
# the program like a memory error does. `bash scripts/run-tests.sh
# --sanitize` configures such a build in build-asan/ and runs the suite.
option(TAVRO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(TAVRO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
if(TAVRO_SANITIZE)
  add_compile_options(${TAVRO_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# -DTAVRO_TSAN=ON builds everything with ThreadSanitizer instead (the two
# cannot be combined): the extension library's report runs share the host's
# global variables from threads of their own: its report tests run in such a
# build (`BUILD_DIR=build-tsan CMAKE_ARGS=-DTAVRO_TSAN=ON bash scripts/build.sh
# calvex calvex_tests`, then `build-tsan/tests/calvex_tests
# --gtest_filter=CalvexReports.*`).
option(TAVRO_TSAN "Build with ThreadSanitizer" OFF)
if(TAVRO_TSAN)
  if(TAVRO_SANITIZE)
    message(FATAL_ERROR "TAVRO_TSAN and TAVRO_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
