halvora_gtest(test_skin_manager SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_skin_manager.cpp LINK halvora_platform_qt NO_SERVICES)
