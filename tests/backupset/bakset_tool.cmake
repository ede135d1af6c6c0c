# Test-only driver of backup sets, used by the tests as an independent writer and reader.
add_executable(bakset_tool ${CMAKE_CURRENT_LIST_DIR}/bakset_tool.cpp)
target_link_libraries(bakset_tool PRIVATE halvora_backupset)
set_target_properties(bakset_tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
