halvora_gtest(test_converter_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_converter_window.cpp
  LINK halvora_converter halvora_testsupport_qt NO_SERVICES)

# Not a test: draws the window for scripts/screenshot.sh.
add_executable(converter_shot ${CMAKE_CURRENT_LIST_DIR}/converter_shot.cpp)
target_link_libraries(converter_shot PRIVATE halvora_converter halvora_testsupport)
set_target_properties(converter_shot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
