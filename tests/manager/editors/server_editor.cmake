halvora_gtest(test_server_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_server_editor.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 120)
