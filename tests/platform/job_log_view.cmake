halvora_gtest(test_job_log_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_job_log_view.cpp
  LINK halvora_testsupport_qt NO_SERVICES)
