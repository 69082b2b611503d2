# The route calculator: a route from a start location to a destination over
# the overlay graph and its search, in three phases. Included by this
# folder's CMakeLists.txt.
lmv_add_library(ostrellib_route_calculator
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RouteBuilder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RouteCalculator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RouteCosts.cpp
  LIBS ostrellib_routing ostrellib_position)

lmv_add_test(ostrellib_route_calculator_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../position/tests/RoadMapFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteCostsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteCalculatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteUnpackTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteFuzzInput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteFuzzReplayTest.cpp
  LIBS ostrellib_route_calculator lmv_map_writer THREADS)

lmv_add_test(ostrellib_route_network_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../position/tests/RoadMapFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteNetworkTest.cpp
  LIBS ostrellib_route_calculator lmv_road_network)

lmv_add_fuzzer(route_calculator_fuzzer
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fuzz/RouteCalculatorFuzzer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteFuzzInput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../position/tests/RoadMapFixture.cpp
  LIBS ostrellib_route_calculator lmv_map_writer)

# Two calculators searching one map set on two threads (also under the
# thread sanitizer).
lmv_add_test(ostrellib_route_thread_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../position/tests/RoadMapFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RouteThreadTest.cpp
  LIBS ostrellib_route_calculator lmv_routing_test_maps THREADS)
