halvora_gtest(test_dump_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dump_reader.cpp LINK halvora_backupset NO_SERVICES)
