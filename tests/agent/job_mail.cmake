halvora_gtest(test_job_mail SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_job_mail.cpp
  ${CMAKE_SOURCE_DIR}/tests/mail/mail_spool.cpp LINK halvora_agent SQLite::SQLite3 TIMEOUT 120)
add_dependencies(test_job_mail HalvoraRunner postrider)
