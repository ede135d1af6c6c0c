halvora_gtest(test_agent_catalog_edges SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_catalog_edges.cpp
  LINK halvora_agent PkgConfig::MARIADB SQLite::SQLite3 TIMEOUT 300)
add_dependencies(test_agent_catalog_edges HalvoraRunner)
