halvora_gtest(test_agent_runner SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_runner.cpp
  LINK halvora_agent SQLite::SQLite3 NO_SERVICES TIMEOUT 120)
add_dependencies(test_agent_runner HalvoraRunner)
