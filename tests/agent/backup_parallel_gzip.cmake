halvora_gtest(test_backup_parallel_gzip SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_backup_parallel_gzip.cpp
  LINK halvora_agent PkgConfig::MARIADB)
