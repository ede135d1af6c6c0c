halvora_gtest(test_keyboard_only SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keyboard_only.cpp
  LINK halvora_testsupport_qt halvora_manager_shell TIMEOUT 300)

# Over the accessibility bus: needs Qt's D-Bus module (and, when it runs, Xvfb,
# dbus-daemon and at-spi2-core; without them it is skipped).
find_package(Qt6 QUIET COMPONENTS DBus)
if(Qt6DBus_FOUND)
  halvora_gtest(test_control_names_bus SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_control_names_bus.cpp
    LINK halvora_testsupport_desktop halvora_testsupport_qt halvora_manager_shell NO_SERVICES OWN_MAIN DESKTOP
    TIMEOUT 240)
  add_dependencies(test_control_names_bus Halvora)
endif()
