#pragma once
// The ini file of the manager's own settings (update check, report settings,
// last folders): the program's file name with ".ini", beside the program.
#include <string>

std::string manager_ini_path();

// The report settings: "Halvora.ini" beside the programs, the very file the
// agents read (for the manager program, the same file as manager_ini_path()).
std::string report_settings_path();
