# Draws the backup page and the backup job editor's tabs for scripts/screenshot.sh.
add_executable(backup_editor_shot ${CMAKE_CURRENT_LIST_DIR}/backup_editor_shot.cpp)
target_link_libraries(backup_editor_shot PRIVATE halvora_manager_editors)
set_target_properties(backup_editor_shot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
