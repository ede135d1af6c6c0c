halvora_gtest(test_held_keys_in_manager SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_held_keys.cpp
  LINK halvora_testsupport_qt halvora_manager_shell NO_SERVICES TIMEOUT 180)
