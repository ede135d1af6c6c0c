halvora_gtest(test_job_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_job_list.cpp
  LINK halvora_manager_base NO_SERVICES)
