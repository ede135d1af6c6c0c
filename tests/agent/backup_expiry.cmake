halvora_gtest(test_backup_expiry SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_backup_expiry.cpp
  LINK halvora_agent PkgConfig::MARIADB)
