/*
 * Moves two settings files, and the files of the Reports and Log folders, from the program folder
 * into the shared data folder.
 */
#include "manager/base/config_migration.h"

#include "manager/base/manager_helpers.h"
#include "platform/data_folder.h"
#include "platform/file_status.h"

void migrate_config_files(const std::string& program_folder)
{
    // With an empty folder, the sources would become bare relative names such as "Halvora.ini".
    if (program_folder.empty()) return;
    const std::string data = get_shared_data_path(kDataSubPath);
    move_file_if_missing(program_folder + "Halvora.ini", data + "Halvora.ini");
    move_file_if_missing(program_folder + "dirs.txt", data + "dirs.txt");
    for (const char* folder : {"Reports", "Log"}) {
        const std::string source = program_folder + folder + "/";
        if (folder_exists(source))
            move_folder_files(source, get_shared_data_path(std::string(kDataSubPath) + "/" + folder));
    }
}
