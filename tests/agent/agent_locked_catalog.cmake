halvora_gtest(test_agent_locked_catalog SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_locked_catalog.cpp
  ${CMAKE_SOURCE_DIR}/tests/mail/mail_spool.cpp LINK halvora_agent SQLite::SQLite3 TIMEOUT 240)
add_dependencies(test_agent_locked_catalog HalvoraRunner postrider)
