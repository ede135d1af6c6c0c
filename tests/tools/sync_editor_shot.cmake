# Draws the synchronisation job editor's tabs for scripts/screenshot.sh.
add_executable(sync_editor_shot ${CMAKE_CURRENT_LIST_DIR}/sync_editor_shot.cpp)
target_link_libraries(sync_editor_shot PRIVATE halvora_manager_editors)
set_target_properties(sync_editor_shot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
