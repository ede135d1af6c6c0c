halvora_gtest(test_report_purge SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_report_purge.cpp
  LINK halvora_agent NO_SERVICES)
# A folder of its own: the test writes the settings file beside itself.
set_target_properties(test_report_purge PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/report_purge)
