# Stand-ins for the mail library: one that refuses every send with a fixed server
# text, one that lacks an export.
foreach(stub postrider_refusing postrider_partial)
  add_library(${stub} SHARED ${CMAKE_CURRENT_LIST_DIR}/postrider_stub.cpp)
  target_include_directories(${stub} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(${stub} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/lib)
endforeach()
target_compile_definitions(postrider_partial PRIVATE POSTRIDER_STUB_PARTIAL)

halvora_gtest(test_mail_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mail_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_spool.cpp LINK halvora_mail)
target_compile_definitions(test_mail_report PRIVATE HALVORA_TEST_LIB_DIR="${CMAKE_BINARY_DIR}/tests/lib")
add_dependencies(test_mail_report postrider_refusing postrider_partial)
