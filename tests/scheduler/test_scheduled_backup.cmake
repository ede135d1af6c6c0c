halvora_gtest(test_scheduled_backup SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_scheduled_backup.cpp
  LINK halvora_scheduler PkgConfig::MARIADB TIMEOUT 120)
add_dependencies(test_scheduled_backup HalvoraClock HalvoraRunner)
