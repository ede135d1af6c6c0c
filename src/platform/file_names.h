#pragma once
// A name in the file system as itself: a link is looked at and removed, never
// followed.
#include <string>

// Whether the name is taken; false with errno set (ENOENT when it is free).
bool name_exists(const std::string& path);
// Removes a file or a link (never a folder); false with errno set.
bool remove_name(const std::string& path);
