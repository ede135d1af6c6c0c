# The real agent and service run the jobs the editor makes.
halvora_gtest(test_backup_end_to_end SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_backup_end_to_end.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 400)
add_dependencies(test_backup_end_to_end HalvoraRunner HalvoraClock)
