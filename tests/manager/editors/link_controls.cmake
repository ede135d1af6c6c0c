halvora_gtest(test_link_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_link_controls.cpp
  LINK halvora_testsupport_qt halvora_manager_editors NO_SERVICES)
