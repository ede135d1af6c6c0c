add_executable(HalvoraClock ${CMAKE_CURRENT_LIST_DIR}/main_clock.cpp)
target_link_libraries(HalvoraClock PRIVATE halvora_scheduler Qt6::Core)
