#pragma once
// Path texts as the engines log and test them.
#include <string>

// The name after the last "/", or the whole path.
std::string file_part(const std::string& path);
// Whether anything exists at the path.
bool path_exists(const std::string& path);
