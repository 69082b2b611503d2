# Decoding map element records: a 200,000-element "GRAF" read through the
# element reader, stored and LZMA-compressed.
lmv_add_benchmark(map_reader_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapReaderBench.cpp
  LIBS ostrellib_address lmv_map_writer lmv_test_support)
