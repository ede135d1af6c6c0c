halvora_gtest(test_agent_rows SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_rows.cpp
  LINK halvora_agent SQLite::SQLite3 TIMEOUT 120)
add_dependencies(test_agent_rows HalvoraRunner)
