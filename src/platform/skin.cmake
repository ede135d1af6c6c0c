# The skin manager is the one platform layer that needs Qt Widgets; it has its own
# library so the rest of the platform layer stays free of Qt.
add_library(halvora_skin STATIC ${CMAKE_CURRENT_LIST_DIR}/qt/skin_manager.cpp)
target_include_directories(halvora_skin PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(halvora_skin PUBLIC Qt6::Widgets)
