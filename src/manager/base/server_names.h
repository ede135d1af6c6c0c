#pragma once
// The names of the MySQL server rows, for the editors' server lists.
#include <string>
#include <vector>

// In name order; false (after the catalogue module has shown why) when the query failed.
bool load_server_names(std::vector<std::string>& names);
