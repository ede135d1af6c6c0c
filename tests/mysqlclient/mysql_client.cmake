halvora_gtest(test_mysql_client SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mysql_client.cpp
  LINK halvora_mysqlclient OWN_MAIN)
halvora_gtest(test_mysql_texts SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mysql_texts.cpp
  LINK halvora_mysqlclient NO_SERVICES)
