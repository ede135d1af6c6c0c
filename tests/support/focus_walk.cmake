halvora_gtest(test_focus_walk SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_focus_walk.cpp
  LINK halvora_testsupport_qt NO_SERVICES)
