#pragma once
// The MySQL server rows as the manager's lists show them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// In name order; false (after the catalogue module has shown why) when the query failed.
bool load_server_names(std::vector<std::string>& names);

// One row of the server page's list, its texts as stored.
struct TServerListRow {
    int32_t id = 0;
    std::string name;
    std::string host;
    std::string port;
    std::string user;
};
// In name order; false (after the catalogue module has shown why) when the query failed.
bool load_server_rows(std::vector<TServerListRow>& rows);

// How many servers are configured; nothing (after the catalogue module has shown
// why) when the query failed.
std::optional<int64_t> count_servers();

// Nothing when deleted; otherwise the message to show.
std::optional<std::string> delete_server(int32_t id);
