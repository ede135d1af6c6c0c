halvora_gtest(test_agent_purge_names SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_purge_names.cpp
  LINK halvora_agent PkgConfig::MARIADB SQLite::SQLite3 TIMEOUT 300)
add_dependencies(test_agent_purge_names HalvoraRunner)
