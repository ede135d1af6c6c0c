halvora_gtest(test_agent_limit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_limit.cpp
  LINK halvora_agent PkgConfig::MARIADB SQLite::SQLite3 TIMEOUT 300)
add_dependencies(test_agent_limit HalvoraRunner)
