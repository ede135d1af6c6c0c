halvora_gtest(test_keyboard_only SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keyboard_only.cpp
  LINK halvora_testsupport_qt halvora_manager_shell TIMEOUT 300)
