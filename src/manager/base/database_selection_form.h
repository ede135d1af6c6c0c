#pragma once
// The database selection panel without its controls: the server's databases and
// tables with their check marks, a saved selection applied to them, and the
// selection text (`databases`) made from them.
#include <optional>
#include <string>
#include <vector>

enum class TNodeCheck { Unchecked, Checked, Partly };

struct TTableNode {
    std::string name;
    bool checked = false;
};

struct TDatabaseNode {
    std::string name;
    TNodeCheck state = TNodeCheck::Unchecked;  // with tables, follows them
    std::vector<TTableNode> tables;
};

// The databases and tables in the order the server listed them.
struct TServerTree {
    std::string server;
    std::vector<TDatabaseNode> databases;
};

// Checked when every table is, partly when some are; a database without tables
// keeps its own state.
TNodeCheck state_from_tables(const TDatabaseNode& database);

// Checks what the selection names and returns a message for every line it cannot
// apply, in line order. A name matches exactly or else without regard to case, so
// a saved "sales" keeps meaning `sales` on a server that also holds `Sales`.
std::vector<std::string> apply_database_selection(const std::string& text, TServerTree& tree);

// A checked database gives its name alone, a partly checked one its name with its
// checked tables in brackets; every line ends with CR LF.
std::string save_database_selection(const TServerTree& tree);

// "No database is selected!" when no database is checked at all.
std::optional<std::string> validate_database_selection(const TServerTree& tree);
