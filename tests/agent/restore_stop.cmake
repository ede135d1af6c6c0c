# Archives of tens of MB written and read through: a machine loaded well past its
# cores takes minutes over them.
halvora_gtest(test_restore_stop SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_restore_stop.cpp
  LINK halvora_agent SQLite::SQLite3 TIMEOUT 600)
add_dependencies(test_restore_stop HalvoraRunner)
