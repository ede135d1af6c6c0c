halvora_gtest(test_tool_runner SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tool_runner.cpp LINK halvora_agent PkgConfig::MARIADB)
