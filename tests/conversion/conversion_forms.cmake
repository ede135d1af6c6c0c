halvora_gtest(test_conversion_forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_conversion_forms.cpp
  LINK halvora_conversion halvora_agent PkgConfig::MARIADB)
