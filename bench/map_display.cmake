# The map view's loading and placement: the area loader and the display
# list's view shapes over a generated map of 2^16 road segments for a full
# 800 x 480 view at three zoom levels, and the mark layer placing 1,000,
# 10,000 and 100,000 labels (the time per label should not grow).
lmv_add_benchmark(map_display_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapDisplayBench.cpp
  LIBS ostrellib_ui lmv_map_writer lmv_test_support)
