halvora_gtest(test_datetime SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_datetime.cpp LINK halvora_platform NO_SERVICES)
