# The mail benchmark links the exchange library and starts the tests' mail
# servers (aiosmtpd, dovecot; tests/support).
if(TAVRO_BENCH)
  target_include_directories(bench_mail_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_mail_bench PRIVATE exchange)
  target_compile_definitions(bench_mail_bench PRIVATE TAVRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
