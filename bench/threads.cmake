# Event posting between library threads, and the MD5 job against md5sum.
lmv_add_benchmark(lmv_threads_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThreadsBench.cpp
  LIBS ostrellib_base lmv_test_support)
