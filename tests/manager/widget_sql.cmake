halvora_gtest(test_widget_sql SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_widget_sql.cpp NO_SERVICES)
target_compile_definitions(test_widget_sql PRIVATE HALVORA_CXX="${CMAKE_CXX_COMPILER}")
halvora_built_targets(_halvora_built)
add_dependencies(test_widget_sql ${_halvora_built})
