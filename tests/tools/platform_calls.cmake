halvora_gtest(test_platform_calls SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_platform_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_rules.cpp NO_SERVICES)
# The test reads every object file the compile database names from src.
halvora_built_targets(_halvora_built)
add_dependencies(test_platform_calls ${_halvora_built})
target_compile_definitions(test_platform_calls PRIVATE HALVORA_NM="${CMAKE_NM}" HALVORA_CXX="${CMAKE_CXX_COMPILER}")
