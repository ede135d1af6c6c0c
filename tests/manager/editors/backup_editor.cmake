halvora_gtest(test_backup_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_backup_editor.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 300)
