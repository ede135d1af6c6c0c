halvora_gtest(test_config_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_config_stream.cpp LINK halvora_backupset NO_SERVICES)
