# Draws the restore page and the restore job editor's tabs for scripts/screenshot.sh.
add_executable(restore_editor_shot ${CMAKE_CURRENT_LIST_DIR}/restore_editor_shot.cpp)
target_link_libraries(restore_editor_shot PRIVATE halvora_manager_editors)
set_target_properties(restore_editor_shot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
