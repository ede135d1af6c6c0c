halvora_gtest(test_dialog_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dialog_keys.cpp
  LINK halvora_testsupport_qt halvora_manager_shell NO_SERVICES TIMEOUT 120)
