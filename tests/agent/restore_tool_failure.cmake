halvora_gtest(test_restore_tool_failure SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_restore_tool_failure.cpp
  LINK halvora_agent SQLite::SQLite3)
