# PNG decoding against libpng on the same files, and the inflate stream
# against zlib's inflate alone.
lmv_add_benchmark(image_decode_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageDecodeBench.cpp
                  LIBS ostrellib_graphic lmv_image_writers)
