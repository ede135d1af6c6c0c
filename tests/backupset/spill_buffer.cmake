halvora_gtest(test_spill_buffer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spill_buffer.cpp LINK halvora_backupset NO_SERVICES)
