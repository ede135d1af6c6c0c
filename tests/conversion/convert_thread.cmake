halvora_gtest(test_convert_thread SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_convert_thread.cpp
  LINK halvora_conversion_qt NO_SERVICES)
