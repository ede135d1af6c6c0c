halvora_gtest(test_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stream.cpp LINK halvora_backupset NO_SERVICES)
