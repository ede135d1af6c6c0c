halvora_gtest(test_agent_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_window.cpp
  LINK halvora_agent_window halvora_testsupport_qt)
# The real agent's window over the accessibility bus, on a desktop of the test's
# own (skipped without Xvfb, dbus-daemon and at-spi2-core).
if(TARGET halvora_testsupport_desktop)
  halvora_gtest(test_agent_window_bus SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_agent_window_bus.cpp
    LINK halvora_testsupport_desktop NO_SERVICES OWN_MAIN DESKTOP TIMEOUT 120)
  add_dependencies(test_agent_window_bus HalvoraRunner)
endif()
