halvora_gtest(test_catalog_schema SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_catalog_schema.cpp LINK halvora_catalog NO_SERVICES)
halvora_gtest(test_sqlmaker SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sqlmaker.cpp LINK halvora_catalog NO_SERVICES)
