halvora_gtest(test_converter_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_converter_window.cpp
  LINK halvora_converter halvora_testsupport_qt NO_SERVICES)
