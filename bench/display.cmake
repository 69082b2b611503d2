# The display engine's frame: the renderer's rectangle fill against a memory
# fill and against a vectorised loop of the same blend (compiled at -O3 on
# its own), and a map frame of wide lines and texts through the raster
# painter, on an 800 x 480 frame.
lmv_add_benchmark(display_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DisplayBench.cpp ${CMAKE_CURRENT_LIST_DIR}/DisplayBlendReference.cpp
  LIBS ostrellib_raster)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/DisplayBlendReference.cpp PROPERTIES COMPILE_OPTIONS "-O3")
