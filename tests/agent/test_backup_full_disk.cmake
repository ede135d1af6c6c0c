halvora_gtest(test_backup_full_disk SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_backup_full_disk.cpp
  LINK halvora_agent PkgConfig::MARIADB)
