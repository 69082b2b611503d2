# Whole route calculations (snapping, search, unpacking) on generated road
# networks of growing size, beside a plain Dijkstra on the same pairs.
lmv_add_benchmark(route_calculator_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RouteCalculatorBench.cpp
  LIBS ostrellib_route_calculator lmv_road_network lmv_map_writer lmv_test_support)
