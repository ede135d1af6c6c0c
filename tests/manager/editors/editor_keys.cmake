halvora_gtest(test_editor_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_editor_keys.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 300)
