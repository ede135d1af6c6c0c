halvora_gtest(test_backup_job SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_backup_job.cpp
  LINK halvora_agent PkgConfig::MARIADB)
