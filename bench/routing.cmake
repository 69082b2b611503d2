# Route searches on generated networks of 2^14 to 2^20 directed segments:
# settled, relaxed and stalled vertices and query times against the
# reference Dijkstra on the same pairs.
lmv_add_benchmark(routing_search_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoutingSearchBench.cpp
  LIBS ostrellib_routing lmv_routing_test_maps lmv_test_support)
