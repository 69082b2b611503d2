# The map archive writer that the map readers' tests, fuzz targets and
# benchmarks share (the archive writer itself is part of lmv_test_support).
lmv_add_library(lmv_map_writer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maps/MapWriter.cpp
  LIBS lmv_test_support)
