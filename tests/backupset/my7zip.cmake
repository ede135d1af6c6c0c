halvora_gtest(test_my7zip SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_my7zip.cpp LINK halvora_backupset NO_SERVICES)
