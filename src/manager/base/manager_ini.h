#pragma once
// The ini file of the manager's own settings (update check, report settings,
// last folders): the program's file name with ".ini", beside the program.
#include <string>

std::string manager_ini_path();
