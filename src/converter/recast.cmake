add_executable(HalvoraRecast ${CMAKE_CURRENT_LIST_DIR}/main_converter.cpp)
target_link_libraries(HalvoraRecast PRIVATE halvora_converter)
