halvora_gtest(test_dump_names SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dump_names.cpp
  LINK halvora_agent NO_SERVICES)
