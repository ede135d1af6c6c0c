# Over 4 GiB through the gzip stream: minutes, not seconds, on a busy machine.
halvora_gtest(test_gz_stream_large SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gz_stream_large.cpp
  LINK halvora_backupset NO_SERVICES TIMEOUT 1800)
