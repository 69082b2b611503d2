# The map archive writer that the map readers' tests, fuzz targets and
# benchmarks share (the archive writer itself is part of lmv_test_support).
lmv_add_library(lmv_map_writer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maps/MapWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/maps/MapMemory.cpp
  LIBS lmv_test_support)

# Generated road networks with their routing data, and the reference
# Dijkstra, for the routing tests and benchmarks.
lmv_add_library(lmv_road_network
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maps/RoadNetwork.cpp ${CMAKE_CURRENT_LIST_DIR}/maps/WorkerPool.cpp
  LIBS lmv_map_writer)

# The writer's thread pool, and its overlays on any number of threads.
lmv_add_test(road_network_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maps/WorkerPoolTest.cpp ${CMAKE_CURRENT_LIST_DIR}/maps/OverlayThreadsTest.cpp
  LIBS lmv_road_network THREADS)
