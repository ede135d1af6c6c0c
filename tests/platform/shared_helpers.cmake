halvora_gtest(test_shared_helpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shared_helpers.cpp LINK halvora_platform NO_SERVICES)
