/*
 * Gives the catalogue's path in the shared data folder, moves a copy found beside the program
 * there, and reads the environment flag that forbids making a new catalogue.
 */
#include "catalog/catalog_location.h"

#include <cstdlib>
#include <cstring>

#include "platform/data_folder.h"
#include "platform/program_path.h"

std::string catalog_path() { return get_shared_data_path(kDataSubPath) + "catalog.dat"; }

void move_old_catalog()
{
    const std::string folder = program_folder();
    // With no program folder known there is nothing to move.
    if (!folder.empty()) move_file_if_missing(folder + "catalog.dat", catalog_path());
}

bool catalog_must_exist()
{
    const char* value = std::getenv(kExistingCatalogVariable);
    // Only the exact value "1" counts; an unset variable, "true" or "01" do not.
    return value != nullptr && std::strcmp(value, "1") == 0;
}
