# The page and dialog pictures of scripts/screenshot.sh.
add_executable(page_shots ${CMAKE_CURRENT_LIST_DIR}/page_shots.cpp)
target_link_libraries(page_shots PRIVATE halvora_manager_shell)
set_target_properties(page_shots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
