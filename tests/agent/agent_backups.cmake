halvora_gtest(test_agent_backups SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_backups.cpp
  LINK halvora_agent PkgConfig::MARIADB SQLite::SQLite3 TIMEOUT 180)
add_dependencies(test_agent_backups HalvoraRunner)
