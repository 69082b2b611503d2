# The shared benchmark main's exit status: zero when every selected benchmark
# passed, non-zero for an error, a mismatch count, or nothing run. The probe
# is no benchmark of ours, so it is not listed for the smoke run.
add_executable(lmv_bench_main_probe ${CMAKE_CURRENT_LIST_DIR}/tests/BenchMainProbe.cpp)
lmv_target_defaults(lmv_bench_main_probe)
target_link_libraries(lmv_bench_main_probe PRIVATE lmv_bench_main benchmark::benchmark Threads::Threads)
foreach(case "BM_Passes:0" "BM_ReportsError:1" "BM_CountsMismatches:1" "NoSuchBenchmark:1" "BM_Passes|BM_ReportsError:1")
  string(REPLACE ":" ";" parts "${case}")
  list(GET parts 0 filter)
  list(GET parts 1 fails)
  string(REPLACE "|" "_or_" test_name "${filter}")
  add_test(NAME lmv_bench_main_${test_name} COMMAND lmv_bench_main_probe "--benchmark_filter=^(${filter})(/|$)")
  set_tests_properties(lmv_bench_main_${test_name} PROPERTIES WILL_FAIL ${fails})
endforeach()
