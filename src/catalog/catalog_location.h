#pragma once
// Where catalog.dat lives; shared by every program that opens it.
#include <string>

// "<data folder>/catalog.dat".
std::string catalog_path();
// Moves a catalog.dat left beside the program into the data folder when the
// data folder has none.
void move_old_catalog();
// Set to "1" in the environment of the runs the scheduler service starts: such a
// run never makes a catalogue, as the service waits for a missing or emptied one.
inline constexpr const char* kExistingCatalogVariable = "HALVORA_EXISTING_CATALOG";
bool catalog_must_exist();
