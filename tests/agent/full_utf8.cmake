halvora_gtest(test_full_utf8 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_full_utf8.cpp
  LINK halvora_agent PkgConfig::MARIADB)
