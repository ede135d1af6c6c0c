halvora_gtest(test_agent_slots SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_slots.cpp LINK halvora_platform NO_SERVICES)
