halvora_gtest(test_file_names SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_names.cpp LINK halvora_platform NO_SERVICES)
