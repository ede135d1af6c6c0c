# The thread the windows run a conversion on. Qt Core only, in a library of its own,
# so the engine beside it stays free of Qt.
add_library(halvora_conversion_qt STATIC ${CMAKE_CURRENT_LIST_DIR}/qt/convert_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/convert_thread.h)
set_target_properties(halvora_conversion_qt PROPERTIES AUTOMOC ON)
target_include_directories(halvora_conversion_qt PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(halvora_conversion_qt PUBLIC halvora_conversion Qt6::Core)
