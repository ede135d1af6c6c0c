#pragma once
// Older installations kept their settings, history and report files beside
// the program. On start they move into the data folder once; whatever the data
// folder already has stays, and its twin stays beside the program.
#include <string>

// `program_folder` ends in "/". Moves "Halvora.ini" and "dirs.txt", and the
// files (not sub-folders) of "Reports/" and "Log/" into the data folder's
// folders of those names. Missing files and folders are skipped silently.
void migrate_config_files(const std::string& program_folder);
