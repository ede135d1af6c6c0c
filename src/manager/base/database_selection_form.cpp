/*
 * Applies a saved selection text to a server's database tree, and makes that text back from the
 * tree. apply_database_selection reads it line by line, finds each database and its tables by
 * name, checks them, and recomputes the database's state. save_database_selection turns checked
 * and partly checked databases back into lines, and validate_database_selection rejects a tree
 * with nothing checked. All three read or change the same node flags.
 */
#include "manager/base/database_selection_form.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "catalog/settings_texts.h"
#include "manager/base/manager_texts.h"
#include "platform/text_utils.h"

namespace {

// Lowers byte by byte, so only single-byte letters fold; the bytes of multi-byte characters pass
// through unchanged.
std::string lowered(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Finds nodes by name: the exact name wins, otherwise the first node that is
// equal without regard to case. Built once, as a selection may name thousands.
template <typename Node>
class TNameIndex {
public:
    // Keeps a reference to the vector and indices into it, so the vector must not be resized while
    // the index is used.
    explicit TNameIndex(std::vector<Node>& nodes) : nodes_(nodes)
    {
        for (size_t i = 0; i < nodes.size(); ++i) {
            exact_.emplace(nodes[i].name, i);
            loose_.emplace(lowered(nodes[i].name), i);
        }
    }
    Node* find(const std::string& name) const
    {
        auto it = exact_.find(name);
        if (it != exact_.end()) return &nodes_[it->second];
        it = loose_.find(lowered(name));
        return it == loose_.end() ? nullptr : &nodes_[it->second];
    }

private:
    std::vector<Node>& nodes_;
    // With "Sales" listed before "sales", loose_ maps "sales" to "Sales", but an exact lookup of
    // "sales" still finds its own node.
    std::unordered_map<std::string, size_t> exact_, loose_;  // emplace keeps the first
};

void check_database(TDatabaseNode& database)
{
    // Checks the database and every one of its tables, even those a previous line had left
    // unchecked.
    database.state = TNodeCheck::Checked;
    for (TTableNode& table : database.tables) table.checked = true;
}

}  // namespace

TNodeCheck state_from_tables(const TDatabaseNode& database)
{
    if (database.tables.empty()) return database.state;
    const auto checked = std::count_if(database.tables.begin(), database.tables.end(),
                                       [](const TTableNode& table) { return table.checked; });
    if (checked == 0) return TNodeCheck::Unchecked;
    // Example: three tables with two checked gives Partly, and with three checked gives Checked.
    return static_cast<size_t>(checked) == database.tables.size() ? TNodeCheck::Checked : TNodeCheck::Partly;
}

std::vector<std::string> apply_database_selection(const std::string& text, TServerTree& tree)
{
    std::vector<std::string> messages;
    const TNameIndex<TDatabaseNode> databases(tree.databases);
    // One table index per database, built the first time a line names its tables and reused by
    // later lines for the same database. The pointer keys stay valid because tree.databases is
    // never resized here.
    std::unordered_map<const TDatabaseNode*, TNameIndex<TTableNode>> tables_of;
    for (const std::string& line : split_lines(text)) {
        const TDatabaseSelection item = parse_selection_line(line);
        const bool names_tables = line.find('[') != std::string::npos;
        if (names_tables && item.tables.empty()) {  // "[" without a "]" after it
            messages.push_back(mtext::kInvalidSelectionFile);
            continue;
        }
        TDatabaseNode* database = databases.find(item.database);
        if (!database) {
            // The wording depends on whether the line named tables or only the database.
            messages.push_back(mtext::kSelectionDatabase + item.database +
                               (names_tables ? mtext::kDeletedOrRenamed : mtext::kDroppedOrRenamed));
            continue;
        }
        if (!names_tables) {
            check_database(*database);
            continue;
        }
        // try_emplace builds the index only when this database has none yet.
        const auto& tables = tables_of.try_emplace(database, database->tables).first->second;
        for (const std::string& name : item.tables) {
            if (TTableNode* table = tables.find(name))
                table->checked = true;
            else
                messages.push_back(mtext::kSelectionTable + name + mtext::kDroppedOrRenamed);
        }
        // Lines only ever add check marks, so marks already in the tree before the call stay set.
        database->state = state_from_tables(*database);
    }
    return messages;
}

std::string save_database_selection(const TServerTree& tree)
{
    std::vector<TDatabaseSelection> items;
    for (const TDatabaseNode& database : tree.databases) {
        // Unchecked databases write no line at all.
        if (database.state == TNodeCheck::Checked) {
            items.push_back({database.name, {}});
        } else if (database.state == TNodeCheck::Partly) {
            TDatabaseSelection item{database.name, {}};
            for (const TTableNode& table : database.tables)
                if (table.checked) item.tables.push_back(table.name);
            items.push_back(item);
        }
    }
    return database_selection_text(items);
}

std::optional<std::string> validate_database_selection(const TServerTree& tree)
{
    // The first database that is checked or partly checked is enough to pass.
    for (const TDatabaseNode& database : tree.databases)
        if (database.state != TNodeCheck::Unchecked) return std::nullopt;
    return mtext::kNoDatabaseSelected;
}
