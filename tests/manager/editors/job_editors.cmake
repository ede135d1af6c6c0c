halvora_gtest(test_job_editors SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_job_editors.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 300)
# The tab rows once more at 200 % scaling, where the captions take other widths.
gtest_discover_tests(test_job_editors DISCOVERY_MODE PRE_TEST TEST_PREFIX "test_job_editors.scaled."
  TEST_FILTER "*TabCaptionsStayWhole" DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED services ENVIRONMENT QT_SCALE_FACTOR=2)
