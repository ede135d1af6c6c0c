halvora_gtest(test_manager_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_manager_page.cpp
  LINK halvora_testsupport_qt halvora_manager_editors NO_SERVICES)
