# On a screen of 800 x 600, and once more at 200 % on one of 1600 x 1200, which
# is 800 x 600 in logical pixels.
halvora_gtest(test_editors_fit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_editors_fit.cpp
  LINK halvora_testsupport_qt halvora_manager_editors halvora_manager_shell NO_SERVICES TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/screen_800x600.json")
gtest_discover_tests(test_editors_fit DISCOVERY_MODE PRE_TEST TEST_PREFIX "test_editors_fit.scaled."
  DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT QT_SCALE_FACTOR=2 ENVIRONMENT_MODIFICATION
  "QT_QPA_PLATFORM=set:offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/screen_1600x1200.json")
