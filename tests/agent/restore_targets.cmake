halvora_gtest(test_restore_targets SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_restore_targets.cpp
  LINK halvora_agent SQLite::SQLite3)
