#pragma once
// Folders a run made and then left empty are taken back.
#include <string>

// Removes `folder` and then each parent in turn while it is empty, stopping before
// `root` (a folder above it, ending in "/"); `root` itself and anything outside it
// stay. A folder that another process fills first simply stops it.
void remove_empty_folders(const std::string& folder, const std::string& root);
