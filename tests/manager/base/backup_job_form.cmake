halvora_gtest(test_backup_job_form SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_backup_job_form.cpp
  LINK halvora_manager_base NO_SERVICES)
