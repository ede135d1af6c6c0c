halvora_gtest(test_process_spawn SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_process_spawn.cpp LINK halvora_platform NO_SERVICES)
