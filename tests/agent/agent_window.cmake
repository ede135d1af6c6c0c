halvora_gtest(test_agent_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_window.cpp
  LINK halvora_agent_window halvora_testsupport_qt)
