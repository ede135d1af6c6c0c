# The tree stays as .clang-format lays it out.
add_test(NAME format_check COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-format.sh)
set_tests_properties(format_check PROPERTIES TIMEOUT 300)
