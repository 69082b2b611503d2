# Installing a 200 MiB package set onto the emulated handheld from the
# loopback server, end to end, against curl downloading the same files plus
# cp copying them, in the same run.
if(TARGET lmv_install_e2e_support AND TARGET rapi)
  lmv_add_benchmark(install_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/InstallBench.cpp
    LIBS lmv_install_e2e_support lmv_test_support)
  add_dependencies(install_bench rapi)
  target_compile_definitions(install_bench PRIVATE RAPI_LIBRARY_PATH="$<TARGET_FILE:rapi>")
endif()
