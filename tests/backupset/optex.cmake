halvora_gtest(test_optex SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_optex.cpp LINK halvora_backupset NO_SERVICES OWN_MAIN)
