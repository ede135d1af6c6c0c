halvora_gtest(test_manage_backup SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_manage_backup.cpp
  LINK halvora_testsupport_qt halvora_manager_shell NO_SERVICES)
