halvora_gtest(test_restore_stop SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_restore_stop.cpp
  LINK halvora_agent SQLite::SQLite3 TIMEOUT 300)
add_dependencies(test_restore_stop HalvoraRunner)
