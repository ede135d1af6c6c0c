# The widget-level platform pieces every window program shares: the dialog seam,
# the object-name describer and the application with its last-resort handler.
add_library(halvora_platform_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qt/dialog_seam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/guarded_application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/object_name_describer.cpp)
target_include_directories(halvora_platform_qt PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(halvora_platform_qt PUBLIC halvora_skin halvora_platform Qt6::Widgets)
