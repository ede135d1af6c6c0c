halvora_gtest(test_database_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_database_panel.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 120)
