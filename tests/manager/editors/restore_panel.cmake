halvora_gtest(test_restore_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_restore_panel.cpp
  LINK halvora_testsupport_qt halvora_manager_editors NO_SERVICES)
