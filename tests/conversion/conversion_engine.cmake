halvora_gtest(test_conversion_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_conversion_engine.cpp
  LINK halvora_conversion NO_SERVICES)
