# The window belongs to the agent program, not to the engines: halvora_agent links no
# Qt Widgets, so other programs can run the engines without a window layer.
file(GLOB halvora_agent_window_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/window/*.cpp)
add_library(halvora_agent_window STATIC ${halvora_agent_window_sources})
target_link_libraries(halvora_agent_window PUBLIC halvora_agent halvora_platform_qt)

add_executable(HalvoraRunner ${CMAKE_CURRENT_LIST_DIR}/main_runner.cpp)
target_link_libraries(HalvoraRunner PRIVATE halvora_agent_window)
