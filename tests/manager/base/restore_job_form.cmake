halvora_gtest(test_restore_job_form
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_restore_job_form.cpp ${CMAKE_CURRENT_LIST_DIR}/test_restore_selection.cpp
  LINK halvora_manager_base NO_SERVICES)
