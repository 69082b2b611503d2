# The map archive writer that the map readers' tests, fuzz targets and
# benchmarks share (the archive writer itself is part of lmv_test_support).
lmv_add_library(lmv_map_writer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maps/MapWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/maps/MapMemory.cpp
  LIBS lmv_test_support)

# Generated road networks with their routing data, and the reference
# Dijkstra, for the routing tests and benchmarks.
lmv_add_library(lmv_road_network
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maps/RoadNetwork.cpp
  LIBS lmv_map_writer)
