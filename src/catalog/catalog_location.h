#pragma once
// Where catalog.dat lives; shared by every program that opens it.
#include <string>

// "<data folder>/catalog.dat".
std::string catalog_path();
// Moves a catalog.dat left beside the program into the data folder when the
// data folder has none.
void move_old_catalog();
