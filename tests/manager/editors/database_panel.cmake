# Serial: the panel lists every database of the shared server, and other tests
# create and drop theirs meanwhile (a database gone between the two lists is the
# panel's own failure message).
halvora_gtest(test_database_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_database_panel.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 120 SERIAL)
