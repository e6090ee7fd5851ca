# The mail benchmark links the exchange library and starts the tests' mail
# servers (aiosmtpd, dovecot).
if(TAVRO_BENCH)
  target_sources(bench_mail_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/exchange/mail_servers.cpp)
  target_include_directories(bench_mail_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/exchange)
  target_compile_definitions(bench_mail_bench PRIVATE TAVRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(bench_mail_bench PRIVATE exchange)
endif()
