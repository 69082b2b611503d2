# Test libraries of the display engine, linked only by its tests: the
# recording painter (a log line per drawing call, scripted measures) and the
# widget-record writer.
lmv_add_library(lmv_recording_painter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/RecordingPainter.cpp
  LIBS ostrellib_graphic)
lmv_add_library(lmv_widget_record_writer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/WidgetRecordWriter.cpp)

# The map engine with a table-driven application part, a frame, a raster
# painter and a memory presenter.
lmv_add_library(lmv_engine_test_support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/EngineTestSupport.cpp
  LIBS ostrellib_ui ostrellib_raster)
