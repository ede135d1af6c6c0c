# The real agent restores what a job made in the editor names.
halvora_gtest(test_restore_end_to_end SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_restore_end_to_end.cpp
  LINK halvora_testsupport_qt halvora_manager_editors TIMEOUT 400)
add_dependencies(test_restore_end_to_end HalvoraRunner)
