# Package database: parsing and merging an update description of thousands of
# packages into an empty database and into one holding the previous versions.
if(TARGET updaterlib)
  lmv_add_benchmark(pkgdb_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/PackageDatabaseBench.cpp LIBS updaterlib lmv_test_support)
endif()
