# The held-key window tests once more on a desktop with an assistive tool: needs
# Qt's D-Bus module (and, when it runs, Xvfb, dbus-daemon and at-spi2-core;
# without them it is skipped). It runs the programs of those tests.
if(TARGET halvora_testsupport_desktop)
  halvora_gtest(test_held_keys_desktop SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_held_keys_desktop.cpp
    LINK halvora_testsupport_desktop OWN_MAIN DESKTOP TIMEOUT 600)
  target_compile_definitions(test_held_keys_desktop PRIVATE HALVORA_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests/bin")
  add_dependencies(test_held_keys_desktop test_button_return_keys test_held_keys_in_manager test_agent_window
    test_converter_window)
endif()
