#pragma once
// Where the running program lives: the programs, their ini files and the tool
// folders sit side by side in one folder.
#include <string>

// Full path of the running program; empty when it cannot be read.
std::string program_file_path();
// Folder of the running program with a final "/"; empty when unknown.
std::string program_folder();
