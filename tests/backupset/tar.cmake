halvora_gtest(test_tar SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tar.cpp LINK halvora_backupset NO_SERVICES)
