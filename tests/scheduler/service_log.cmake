halvora_gtest(test_service_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_service_log.cpp LINK halvora_scheduler NO_SERVICES)
