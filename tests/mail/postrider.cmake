halvora_gtest(test_postrider SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_postrider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_spool.cpp LINK halvora_mail)
