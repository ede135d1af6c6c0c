halvora_gtest(test_agent_server_waits SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_server_waits.cpp
  LINK halvora_agent PkgConfig::MARIADB SQLite::SQLite3 TIMEOUT 180)
add_dependencies(test_agent_server_waits HalvoraRunner)
