halvora_gtest(test_clock_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clock_program.cpp LINK halvora_scheduler NO_SERVICES TIMEOUT 120)
add_dependencies(test_clock_program HalvoraClock)
