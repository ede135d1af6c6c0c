# The Qt side of a conversion that both programs' windows share: the thread it runs
# on and the bars that follow it. A library of its own, so the engine beside it stays
# free of Qt.
add_library(halvora_conversion_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qt/convert_thread.cpp ${CMAKE_CURRENT_LIST_DIR}/qt/convert_thread.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/convert_bars.cpp)
set_target_properties(halvora_conversion_qt PROPERTIES AUTOMOC ON)
target_include_directories(halvora_conversion_qt PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(halvora_conversion_qt PUBLIC halvora_conversion halvora_platform_qt Qt6::Core)
