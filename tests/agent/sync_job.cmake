halvora_gtest(test_sync_job SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sync_job.cpp
  LINK halvora_agent PkgConfig::MARIADB)
