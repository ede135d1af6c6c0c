halvora_gtest(test_about_box SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_about_box.cpp
  LINK halvora_testsupport_qt halvora_manager_shell NO_SERVICES)
halvora_gtest(test_update_check SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_update_check.cpp
  LINK halvora_testsupport_qt halvora_manager_shell Qt6::Network NO_SERVICES)
