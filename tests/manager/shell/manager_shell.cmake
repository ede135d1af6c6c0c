halvora_gtest(test_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp
  LINK halvora_testsupport_qt halvora_manager_shell NO_SERVICES)
halvora_gtest(test_manager_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_manager_program.cpp
  LINK halvora_platform halvora_catalog NO_SERVICES TIMEOUT 120)
add_dependencies(test_manager_program Halvora)
