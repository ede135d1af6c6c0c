halvora_gtest(test_job_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_job_report.cpp
  LINK halvora_testsupport_qt halvora_manager_shell halvora_agent NO_SERVICES)
# A folder of its own: the settings dialog writes "Halvora.ini" beside the test,
# where the agent's report purge in the same test reads it.
set_target_properties(test_job_report PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/job_report)
