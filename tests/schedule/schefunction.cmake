halvora_gtest(test_schefunction SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_schefunction.cpp
  LINK halvora_schedule NO_SERVICES)
