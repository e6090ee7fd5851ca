# The send-now delivery benchmark links the exchange library and starts the
# tests' SMTP server (aiosmtpd); curl is the peer.
if(TAVRO_BENCH)
  target_include_directories(bench_package_send_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_package_send_bench PRIVATE exchange)
endif()
