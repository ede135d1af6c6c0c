halvora_gtest(test_sync_items SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sync_items.cpp
  LINK halvora_agent PkgConfig::MARIADB)
