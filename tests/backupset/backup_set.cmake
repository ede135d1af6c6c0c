halvora_gtest(test_backup_set SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_backup_set.cpp LINK halvora_backupset NO_SERVICES)
add_dependencies(test_backup_set bakset_tool)
