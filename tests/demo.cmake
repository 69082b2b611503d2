# The bundled demo: the catalogue generator's output served by lmv_demo_server
# (scripts/run_wizard.sh starts it on a free port), and its test.
lmv_add_library(lmv_demo_catalogue_server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo/DemoCatalogueServer.cpp
  LIBS lmv::httplib Threads::Threads)

add_executable(lmv_demo_server ${CMAKE_CURRENT_LIST_DIR}/demo/DemoServerMain.cpp)
lmv_target_defaults(lmv_demo_server)
target_link_libraries(lmv_demo_server PRIVATE lmv_demo_catalogue_server)
set_target_properties(lmv_demo_server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

lmv_add_test(lmv_demo_catalogue_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo/DemoCatalogueTest.cpp
  LIBS lmv_demo_catalogue_server updaterlib)

# The server program as the script runs it: a free port read from its output,
# the description fetched, a clean end on SIGTERM.
add_test(NAME lmv_demo_server_program
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo/server_program_test.sh $<TARGET_FILE:lmv_demo_server>
          ${CMAKE_CURRENT_LIST_DIR}/demo/make_catalogue.py)
set_tests_properties(lmv_demo_server_program PROPERTIES TIMEOUT 60)

# The README's main command without a display: the wizard on a virtual X
# display behind a VNC server on 127.0.0.1, read back through the VNC protocol
# (the script's setup and build are skipped: this build tree is used).
if(LMV_GUI)
  # What scripts/run_wizard.sh runs, and nothing else, so that the demo is up
  # without building the tests and benchmarks first: the wizard (which carries
  # the handheld programs), the emulated handheld's library, the handheld
  # programs themselves and the demo server.
  add_custom_target(lmv_demo)
  add_dependencies(lmv_demo lmv_wizard rapi lmv_agent MorviNavi lmv_demo_server)

  add_test(NAME lmv_run_wizard_headless
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/demo/run_wizard_vnc_test.py
            --source ${PROJECT_SOURCE_DIR} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(lmv_run_wizard_headless PROPERTIES TIMEOUT 180 LABELS gui)
endif()
