# Installing onto the emulated handheld and a card end to end: the loopback
# update server, the real agent started through librapi.so, the updater
# service and the targets' factories; with the fault sweep.
if(TARGET lmv_targets AND TARGET rapi)
  lmv_add_library(lmv_install_e2e_support
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/e2e/UpdateCatalogue.cpp
      ${CMAKE_CURRENT_LIST_DIR}/e2e/WizardDriver.cpp
      ${CMAKE_CURRENT_LIST_DIR}/e2e/TargetChecks.cpp
    LIBS lmv_targets lmv_test_support Threads::Threads)

  # The runs write the working database with a sync per status change; on a
  # memory file system those syncs cost nothing, and they are not what these
  # tests are about.
  set(lmv_e2e_tmpdir)
  if(IS_DIRECTORY /dev/shm)
    set(lmv_e2e_tmpdir TMPDIR=/dev/shm)
  endif()
  lmv_add_test(lmv_install_e2e_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/e2e/InstallE2ETest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/e2e/InstallFaultTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/e2e/MixedRunFaultTest.cpp
    LIBS lmv_install_e2e_support
    ENV LMV_RAPI_LIBRARY=$<TARGET_FILE:rapi> ${lmv_e2e_tmpdir}
    THREADS)
  # The emulated handheld's library and the agent it starts (carried inside
  # the wizard's library) are built before the tests, in every build.
  add_dependencies(lmv_install_e2e_tests rapi lmv_agent)
endif()
