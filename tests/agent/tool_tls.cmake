halvora_gtest(test_tool_tls SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tool_tls.cpp LINK halvora_agent PkgConfig::MARIADB)
