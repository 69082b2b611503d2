# Test-side writers of picture files for the image decoders' tests, fuzz
# seeds and benchmarks: PNG through libpng (with libpng's own decoding for
# comparison) and GIF with its own LZW encoder. libpng serves the tests and
# benchmarks only; the display engine never links it.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
lmv_add_library(lmv_image_writers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/images/PngWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/images/GifWriter.cpp
  LIBS PNG::PNG ZLIB::ZLIB)
