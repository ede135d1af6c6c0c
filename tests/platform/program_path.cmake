halvora_gtest(test_program_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_program_path.cpp LINK halvora_platform NO_SERVICES)
