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
