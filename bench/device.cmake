# Device copies: a 256 MiB file onto the emulated handheld through
# CopyToDevice, against cp of the same file in the same run.
if(TARGET lmv_device AND TARGET rapi)
  lmv_add_benchmark(device_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DeviceBench.cpp LIBS lmv_device lmv_test_support)
  add_dependencies(device_bench rapi)
  target_compile_definitions(device_bench PRIVATE RAPI_LIBRARY_PATH="$<TARGET_FILE:rapi>")
endif()
