halvora_gtest(test_dialog_seam SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dialog_seam.cpp LINK halvora_testsupport_qt NO_SERVICES)
