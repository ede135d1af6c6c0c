# The about box and the update check: Qt classes with signals, and the date
# parser of the schedule model for the stored last-check date.
set_target_properties(halvora_manager_shell PROPERTIES AUTOMOC ON)
target_link_libraries(halvora_manager_shell PUBLIC halvora_scheduler)
