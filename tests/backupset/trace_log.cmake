halvora_gtest(test_trace_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_trace_log.cpp LINK halvora_backupset NO_SERVICES OWN_MAIN)
