halvora_gtest(test_platform_calls SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_platform_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include_rules.cpp NO_SERVICES)
# Every static library of src by its target, "target=file|...", and the tools that
# read and make objects.
get_property(_halvora_libraries GLOBAL PROPERTY HALVORA_STATIC_LIBRARIES)
set(_halvora_library_files "")
foreach(_library ${_halvora_libraries})
  list(APPEND _halvora_library_files "${_library}=$<TARGET_FILE:${_library}>")
endforeach()
list(JOIN _halvora_library_files "|" _halvora_library_files)
target_compile_definitions(test_platform_calls PRIVATE HALVORA_NM="${CMAKE_NM}" HALVORA_CXX="${CMAKE_CXX_COMPILER}"
  HALVORA_STATIC_LIBRARIES="${_halvora_library_files}")
add_dependencies(test_platform_calls ${_halvora_libraries})
