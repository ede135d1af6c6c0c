halvora_gtest(test_job_list_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_job_list_page.cpp
  LINK halvora_testsupport_qt halvora_manager_editors NO_SERVICES)
