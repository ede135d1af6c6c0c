# The update check fetches its page over the network and reads the stored
# last-check date with the schedule model's date parser.
target_link_libraries(halvora_manager_shell PUBLIC halvora_schedule Qt6::Network)
