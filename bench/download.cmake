# The download benchmark runs the download worker and a register's job.
if(TAVRO_BENCH)
  target_link_libraries(bench_download_bench PRIVATE service_download)
endif()
