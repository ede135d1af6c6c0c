halvora_gtest(test_ini_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ini_file.cpp LINK halvora_platform NO_SERVICES)
