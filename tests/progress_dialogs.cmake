# The download and copy dialogs over the real updater service, the loopback
# update server and both targets (the emulated handheld and a card folder).
if(TARGET lmv_wizard_dialogs AND TARGET lmv_install_e2e_support)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  lmv_add_test(lmv_progress_dialogs_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wizard/ProgressDialogsTest.cpp
    LIBS lmv_wizard_dialogs lmv_wizard_ui lmv_install_e2e_support
    ENV LMV_RAPI_LIBRARY=$<TARGET_FILE:rapi> ${lmv_e2e_tmpdir})
  add_dependencies(lmv_progress_dialogs_tests rapi lmv_agent)
endif()

# The install page's installation command on both targets.
if(TARGET lmv_wizard_pages AND TARGET lmv_install_e2e_support)
  lmv_add_test(lmv_install_command_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wizard/InstallCommandTest.cpp
    LIBS lmv_wizard_pages lmv_wizard_ui lmv_install_e2e_support
    ENV LMV_RAPI_LIBRARY=$<TARGET_FILE:rapi> ${lmv_e2e_tmpdir})
  add_dependencies(lmv_install_command_tests rapi lmv_agent)
endif()

# The whole wizard toured through its windows on both targets.
if(TARGET lmv_wizard_pages AND TARGET lmv_install_e2e_support)
  lmv_add_test(lmv_wizard_tour_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wizard/WizardTourTest.cpp
    LIBS lmv_wizard_pages lmv_wizard_ui lmv_wizard_dialogs lmv_install_e2e_support
    ENV LMV_RAPI_LIBRARY=$<TARGET_FILE:rapi> ${lmv_e2e_tmpdir})
  add_dependencies(lmv_wizard_tour_tests rapi lmv_agent)
endif()
