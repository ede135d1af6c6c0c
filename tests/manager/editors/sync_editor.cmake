halvora_gtest(test_sync_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sync_editor.cpp
  LINK halvora_testsupport_qt halvora_manager_editors)
halvora_gtest(test_sync_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sync_page.cpp
  LINK halvora_testsupport_qt halvora_manager_editors NO_SERVICES)
halvora_gtest(test_sync_end_to_end SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sync_end_to_end.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 600)
