halvora_gtest(test_check_tree_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_check_tree_view.cpp
  LINK halvora_manager_editors Qt6::Test NO_SERVICES)
halvora_gtest(test_check_list_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_check_list_view.cpp
  LINK halvora_manager_editors Qt6::Test NO_SERVICES)
