halvora_gtest(test_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp
  LINK halvora_testsupport_qt halvora_manager_shell NO_SERVICES)
halvora_gtest(test_manager_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_manager_program.cpp
  LINK halvora_platform halvora_catalog NO_SERVICES TIMEOUT 180)
add_dependencies(test_manager_program Halvora)

# Works the windows of the real Halvora for test_manager_program, loaded into it
# with LD_PRELOAD.
add_library(halvora_manager_driver SHARED ${CMAKE_CURRENT_LIST_DIR}/manager_driver.cpp)
target_link_libraries(halvora_manager_driver PRIVATE Qt6::Widgets Qt6::Test)
set_target_properties(halvora_manager_driver PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
add_dependencies(test_manager_program halvora_manager_driver)
target_compile_definitions(test_manager_program PRIVATE
  HALVORA_MANAGER_DRIVER="$<TARGET_FILE:halvora_manager_driver>")
