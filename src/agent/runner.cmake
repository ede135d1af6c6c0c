add_executable(HalvoraRunner ${CMAKE_CURRENT_LIST_DIR}/main_runner.cpp)
target_link_libraries(HalvoraRunner PRIVATE halvora_agent)
