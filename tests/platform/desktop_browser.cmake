halvora_gtest(test_desktop_browser SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_desktop_browser.cpp
  LINK halvora_platform_qt NO_SERVICES)
