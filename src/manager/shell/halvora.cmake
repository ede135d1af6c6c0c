add_executable(Halvora ${CMAKE_CURRENT_LIST_DIR}/main_manager.cpp)
target_link_libraries(Halvora PRIVATE halvora_manager_shell)
