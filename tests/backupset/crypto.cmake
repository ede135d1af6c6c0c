halvora_gtest(test_crypto SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_crypto.cpp LINK halvora_backupset NO_SERVICES)
