halvora_gtest(test_settings_texts SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_settings_texts.cpp ${CMAKE_CURRENT_LIST_DIR}/test_settings_xml.cpp LINK halvora_catalog NO_SERVICES)
