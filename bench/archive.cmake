# Reading a 256 MiB LZMA archive entry through the archive read buffer against
# liblzma decoding the same chunks directly.
lmv_add_benchmark(archive_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ArchiveBench.cpp LIBS ostrellib_base lmv_test_support)
