option(LMV_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

# Shared build settings and helpers of the project.

# Warnings and sanitizers for every target of ours.
function(lmv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(LMV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${LMV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${LMV_SANITIZE})
    # Thread ownership checks (ostrellib/core/ThreadChecker.h) stay on in the
    # sanitizer builds, whatever NDEBUG says.
    target_compile_definitions(${target} PRIVATE LMV_THREAD_CHECKS)
  endif()
  # In the fuzzing build every library is instrumented, so that the fuzzers
  # are guided by coverage inside the code they drive.
  if(LMV_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# A static library of ours: lmv_add_library(name SOURCES ... [LIBS ...] [PUBLIC_INCLUDE dir...])
function(lmv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_INCLUDE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  lmv_target_defaults(${name})
  # A library compiles as a few unity sources of up to 16 files: most of a
  # file's compile time is the headers it shares with its neighbours, and this
  # cuts the library builds to a third. Names private to a source file must
  # therefore be unique within its library.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated ${ARG_PUBLIC_INCLUDE})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# A GoogleTest executable registered with CTest.
#   lmv_add_test(name SOURCES ... [LIBS ...] [GUI] [THREADS] [ENV VAR=value ...])
# Every test links the shared test support (tests/support); GUI tests also
# get its QApplication. GUI tests are left out of the sanitizer builds;
# THREADS tests (label "threads") also run in the thread-sanitizer build.
function(lmv_add_test name)
  cmake_parse_arguments(ARG "GUI;THREADS" "" "SOURCES;LIBS;ENV" ${ARGN})
  if(ARG_GUI AND (NOT LMV_GUI))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  lmv_target_defaults(${name})
  lmv_test_code_options(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lmv_test_support GTest::gtest GTest::gtest_main GTest::gmock
                        Threads::Threads)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE lmv_test_support_qt)
  endif()
  # GoogleTest's headers are most of a test file's compile time: every test
  # shares one precompiled copy (the dialog tests, built with Qt's flags, parse
  # their own).
  if(NOT ARG_GUI)
    lmv_test_pch_host()
    target_precompile_headers(${name} REUSE_FROM lmv_test_pch)
    lmv_quiet_pch_false_positives(${name})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "LMV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "LMV_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  list(APPEND env ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(ARG_THREADS)
    set_tests_properties(${name} PROPERTIES LABELS threads)
  endif()
endfunction()

# g++ 12 reports std::string copies inlined from a precompiled header as
# out-of-bounds accesses (its bounds checks lose the system-header context);
# those three checks stay on everywhere else.
function(lmv_quiet_pch_false_positives target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
  endif()
endfunction()

# Test code itself runs little (the code under test is in the libraries, built
# with the build's own flags), so in the optimised build it is compiled
# without optimisation, which halves its compile time. The sanitizer builds
# keep their -O1, which their instrumentation needs to run at a fair speed.
function(lmv_test_code_options target)
  if(NOT LMV_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# The target whose precompiled GoogleTest headers every test reuses.
function(lmv_test_pch_host)
  if(TARGET lmv_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/generated/lmv_test_pch_main.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "int main() { return 0; }\n")
  endif()
  add_executable(lmv_test_pch ${source})
  lmv_target_defaults(lmv_test_pch)
  lmv_test_code_options(lmv_test_pch)
  target_link_libraries(lmv_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  lmv_quiet_pch_false_positives(lmv_test_pch)
  target_precompile_headers(lmv_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <functional> <filesystem> <thread> <atomic>)
endfunction()

# A Google Benchmark program (bench/): not run by the tests, but once in
# smoke mode by scripts/bench_smoke.sh, which runs every program listed in
# build/bench/benchmarks.txt. Its main is the shared lmv_bench_main (no
# BENCHMARK_MAIN), whose exit status tells of errors and mismatches.
function(lmv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  lmv_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lmv_bench_main benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY LMV_BENCHMARK_PROGRAMS "$<TARGET_FILE:${name}>")
endfunction()

macro(lmv_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# A libFuzzer target, built only in the fuzzing build (clang, -DLMV_FUZZ=ON):
#   lmv_add_fuzzer(name SOURCES ... [LIBS ...] [CORPUS dir])
# scripts/fuzz.sh runs every such target for a bounded time.
function(lmv_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT LMV_FUZZ OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  lmv_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  if(ARG_CORPUS)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers/${name}.corpus "${ARG_CORPUS}")
  endif()
endfunction()
