halvora_gtest(test_sync_transfer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sync_transfer.cpp
  LINK halvora_agent PkgConfig::MARIADB)
