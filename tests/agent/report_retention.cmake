if(TARGET halvora_agent)
  halvora_gtest(test_report_retention SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_report_retention.cpp
    LINK halvora_agent NO_SERVICES)
endif()
