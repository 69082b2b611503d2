# The map engine's frame: DrawMap of an 800 x 480 view over a generated map
# of 2^16 named road segments through the raster painter with DejaVu text, at
# three zoom layers, with the frame time's p50, p99 and maximum over 1,000
# frames, with and without labels.
lmv_add_benchmark(map_drawing_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapDrawingBench.cpp
  LIBS ostrellib_ui ostrellib_raster lmv_engine_test_support lmv_map_drawing_fixture)
