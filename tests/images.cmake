# Test-side writers of pictures, linked only by the tests that need them:
# the ".api" encoder and the Windows bitmap writer.
lmv_add_library(lmv_image_writers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/images/ApiEncoder.cpp ${CMAKE_CURRENT_LIST_DIR}/images/BmpWriter.cpp
  LIBS ostrellib_graphic)
