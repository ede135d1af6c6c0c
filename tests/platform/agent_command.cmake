halvora_gtest(test_agent_command SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_command.cpp
  LINK halvora_platform NO_SERVICES)
