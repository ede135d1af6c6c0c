# Opening addresses in the desktop's browser belongs with the other widget-level
# platform pieces (this file sorts after platform_qt.cmake, which makes the target).
target_sources(halvora_platform_qt PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qt/desktop_browser.cpp)
