# The manager's catalogue module and helpers, linked beside the agent's catalogue
# module to show the two live in one program.
halvora_gtest(test_manager_base
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tdm.cpp ${CMAKE_CURRENT_LIST_DIR}/test_manager_helpers.cpp
  LINK halvora_catalog halvora_manager_base SQLite::SQLite3 NO_SERVICES TIMEOUT 120)
add_dependencies(test_manager_base HalvoraClock)
