halvora_gtest(test_sync_selection SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sync_selection.cpp
  LINK halvora_manager_base NO_SERVICES)
halvora_gtest(test_sync_job_form SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sync_job_form.cpp
  LINK halvora_manager_base NO_SERVICES)
