halvora_gtest(test_restore_forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_restore_forms.cpp
  LINK halvora_agent SQLite::SQLite3)
add_dependencies(test_restore_forms HalvoraRunner)
