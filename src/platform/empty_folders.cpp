/*
 * Removes a folder and then its emptied parents with rmdir, stopping at the first that fails or at
 * the root prefix.
 */
#include "platform/empty_folders.h"

#include <unistd.h>

#include "platform/data_folder.h"

void remove_empty_folders(const std::string& folder, const std::string& root)
{
    std::string dir = folder;
    add_trailing_backslash(dir);
    while (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0) {
        if (::rmdir(dir.c_str()) != 0) return;
        dir.pop_back();
        dir = folder_part(dir);
    }
}
