halvora_gtest(test_refused_code SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_refused_code.cpp NO_SERVICES)
# The project's compiler and the include folders a widget file sees, to compile
# small sources as the project would.
set(_halvora_widget_dirs "")
foreach(_module Core Gui Widgets)
  list(APPEND _halvora_widget_dirs "$<TARGET_PROPERTY:Qt6::${_module},INTERFACE_INCLUDE_DIRECTORIES>")
endforeach()
target_compile_definitions(test_refused_code PRIVATE HALVORA_CXX="${CMAKE_CXX_COMPILER}"
  HALVORA_WIDGET_INCLUDE_DIRS="$<JOIN:${_halvora_widget_dirs},|>")
