# The conversion dialog and progress window run the conversion engine on its Qt thread.
target_link_libraries(halvora_manager_shell PUBLIC halvora_conversion_qt)
