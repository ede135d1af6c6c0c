halvora_gtest(test_file_lock SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_lock.cpp LINK halvora_platform NO_SERVICES)
