# Package database: merging descriptions whose groups form a deep chain (the
# closure of the group tree grows with the square of its depth).
if(TARGET updaterlib)
  lmv_add_benchmark(merge_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/MergeBench.cpp LIBS updaterlib lmv_test_support)
endif()
