halvora_gtest(test_lgmysql SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lgmysql.cpp LINK halvora_mysqlclient NO_SERVICES)
