# Astring: assignment and UTF-16 conversion of a large mixed-script text.
lmv_add_benchmark(astring_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AstringBench.cpp LIBS ostrellib_base)
