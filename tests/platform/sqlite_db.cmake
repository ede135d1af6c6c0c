halvora_gtest(test_sqlite_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sqlite_db.cpp LINK halvora_platform NO_SERVICES)
