# The screen grabber of scripts/screenshot.sh (the machine has no X screenshot tool).
add_executable(window_shot ${CMAKE_CURRENT_LIST_DIR}/window_shot.cpp)
target_link_libraries(window_shot PRIVATE Qt6::Gui)
set_target_properties(window_shot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
