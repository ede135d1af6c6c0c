halvora_gtest(test_encrypt_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_encrypt_stream.cpp LINK halvora_backupset NO_SERVICES)
