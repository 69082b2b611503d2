# A 1 GiB download from the loopback server through the download manager,
# against the curl command-line program fetching the same body.
if(TARGET lmv_curl_transport)
  lmv_add_benchmark(lmv_http_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpBench.cpp
    LIBS lmv_curl_transport lmv_test_support)
endif()
