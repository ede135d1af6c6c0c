# The widget-level platform pieces every window program shares: skins, the dialog
# seam, the object-name describer, the application that hears each key first and
# its last-resort handler,
# the coloured job log view, and the keys of buttons, lists and radio groups. A library of its own, so the rest of the platform layer
# stays free of Qt.
file(GLOB halvora_platform_qt_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qt/*.cpp)
add_library(halvora_platform_qt STATIC ${halvora_platform_qt_sources})
set_target_properties(halvora_platform_qt PROPERTIES AUTOMOC ON)
target_include_directories(halvora_platform_qt PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(halvora_platform_qt PUBLIC halvora_platform Qt6::Widgets)
