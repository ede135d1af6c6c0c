halvora_gtest(test_button_return_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_button_return_keys.cpp
  LINK halvora_testsupport_qt NO_SERVICES)
