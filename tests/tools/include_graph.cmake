halvora_gtest(test_include_graph SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_include_graph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/layer_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compiler_includes.cpp NO_SERVICES)
# Qt's own header folders tell each Qt header's module.
get_target_property(_halvora_qt_core_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
list(JOIN _halvora_qt_core_dirs "," _halvora_qt_core_dirs)
target_compile_definitions(test_include_graph PRIVATE HALVORA_QT_CORE_DIRS="${_halvora_qt_core_dirs}"
  HALVORA_CXX="${CMAKE_CXX_COMPILER}")
halvora_built_targets(_halvora_built)
add_dependencies(test_include_graph ${_halvora_built})
