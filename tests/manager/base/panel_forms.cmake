halvora_gtest(test_panel_forms
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_panel_forms.cpp ${CMAKE_CURRENT_LIST_DIR}/test_schedule_form.cpp
  LINK halvora_manager_base NO_SERVICES)
halvora_gtest(test_server_tree_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_server_tree_reader.cpp
  LINK halvora_manager_base)
