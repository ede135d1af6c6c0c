halvora_gtest(test_check_tree_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_check_tree_view.cpp
  LINK halvora_testsupport_qt halvora_manager_editors NO_SERVICES)
halvora_gtest(test_check_list_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_check_list_view.cpp
  LINK halvora_testsupport_qt halvora_manager_editors NO_SERVICES)

# Over the accessibility bus: needs Qt's D-Bus module (and, when it runs, Xvfb,
# dbus-daemon and at-spi2-core; without them it is skipped).
find_package(Qt6 QUIET COMPONENTS DBus)
if(Qt6DBus_FOUND)
  halvora_gtest(test_check_views_bus SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_check_views_bus.cpp
    LINK halvora_testsupport_desktop halvora_manager_editors halvora_platform_qt NO_SERVICES OWN_MAIN DESKTOP TIMEOUT 120)
endif()
