halvora_gtest(test_job_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_job_log.cpp LINK halvora_agent NO_SERVICES)
