# Test-side writers of pictures, linked only by the tests, fuzz seeds and
# benchmarks that need them: the ".api" encoder and the Windows bitmap
# writer; PNG through libpng (with libpng's own decoding for comparison) and
# GIF with its own LZW encoder. libpng serves the tests and benchmarks only;
# the display engine never links it.
find_package(PNG REQUIRED)
lmv_add_library(lmv_image_writers
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/images/ApiEncoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/images/BmpWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/images/PngWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/images/GifWriter.cpp
  LIBS ostrellib_graphic PNG::PNG)
