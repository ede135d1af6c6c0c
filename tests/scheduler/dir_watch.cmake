halvora_gtest(test_dir_watch SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dir_watch.cpp LINK halvora_scheduler Qt6::Core NO_SERVICES)
