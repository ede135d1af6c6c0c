halvora_gtest(test_gz_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gz_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_gz_parallel.cpp LINK halvora_backupset NO_SERVICES)
