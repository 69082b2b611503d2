# Two copies of the real wizard program on one working folder, on a private
# virtual X display: the second is refused and ends with 1, touching nothing;
# a killed first copy keeps nobody out.
if(LMV_GUI AND TARGET lmv_wizard)
  add_test(NAME lmv_wizard_two_copies
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/wizard/two_copies_test.py --wizard $<TARGET_FILE:lmv_wizard>)
  set_tests_properties(lmv_wizard_two_copies PROPERTIES TIMEOUT 120 LABELS gui)
endif()
