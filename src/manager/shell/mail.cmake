# The mail server dialogs send their test mail through the mail library, which is
# loaded at run time from the program folder.
target_link_libraries(halvora_manager_shell PUBLIC halvora_mail)
add_dependencies(halvora_manager_shell postrider)
