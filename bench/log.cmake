lmv_add_benchmark(log_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogBench.cpp LIBS ostrellib_base lmv_test_support)
