halvora_gtest(test_drive_type SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_drive_type.cpp LINK halvora_platform NO_SERVICES)
