halvora_gtest(test_mail_servers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mail_servers.cpp
  LINK halvora_testsupport_qt halvora_manager_shell TIMEOUT 120)
