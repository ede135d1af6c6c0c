/*
 * Keeps the synchronisation panel's tree of databases and tables, and converts it to and from the
 * stored selection. sync_tree_of builds a tree from a server reading; check_sync_node and
 * store_node_edits change it. selected_sync_items and sync_display_text turn the checked nodes
 * into XML items and a summary. read_sync_selection reads stored text, and apply_sync_selection
 * lays it onto a tree, reporting items the tree lacks. A node is addressed by a database index and
 * a table index, where table -1 means the database itself.
 */
#include "manager/base/sync_selection.h"

#include <algorithm>

#include "manager/base/manager_texts.h"
#include "platform/text_utils.h"

namespace {

// A database's state follows its tables: none checked is Unchecked, all checked is Checked,
// anything else is Partly. Example: 2 of 3 checked gives Partly. A database with no tables counts
// 0 checked and so reads Unchecked.
TNodeCheck state_of_tables(const TSyncDatabase& database)
{
    const auto checked = std::count_if(database.tables.begin(), database.tables.end(),
                                       [](const TSyncTable& table) { return table.checked; });
    if (checked == 0) return TNodeCheck::Unchecked;
    return checked == static_cast<long>(database.tables.size()) ? TNodeCheck::Checked : TNodeCheck::Partly;
}

// The node an item names. A name spelt exactly as stored wins over one that
// differs only in case, so `sales` keeps meaning `sales` beside `Sales`.
std::optional<TSyncNodeRef> find_sync_node(const TSyncTree& tree, const TSyncXmlItem& item)
{
    // An item naming another server, or with a level other than 0 (database) or 1 (table), matches
    // nothing.
    if (!same_text_nocase(item.servername, tree.server) || item.backuplevel < 0 || item.backuplevel > 1)
        return std::nullopt;
    // The database and its table must match in the same pass. So an exact database name whose
    // table matches only without case falls through to the second pass.
    for (const bool exact : {true, false}) {
        const auto matches = [&](const std::string& name, const std::string& wanted) {
            return exact ? name == wanted : same_text_nocase(name, wanted);
        };
        for (int d = 0; d < static_cast<int>(tree.databases.size()); ++d) {
            const TSyncDatabase& database = tree.databases[d];
            if (!matches(database.name, item.dbname)) continue;
            // A database item returns the first database that matches in the current pass.
            if (item.backuplevel == 0) return TSyncNodeRef{d, -1};
            for (int t = 0; t < static_cast<int>(database.tables.size()); ++t)
                if (matches(database.tables[t].name, item.tablename)) return TSyncNodeRef{d, t};
        }
    }
    return std::nullopt;
}

bool has_node(const TSyncTree& tree, TSyncNodeRef node)
{
    if (node.database < 0 || node.database >= static_cast<int>(tree.databases.size())) return false;
    // Any table index below the table count passes, which is how -1 addresses the database node.
    return node.table < static_cast<int>(tree.databases[node.database].tables.size());
}

std::string missing_item_text(const TSyncXmlItem& item)
{
    if (item.backuplevel == 0)
        return mtext::kSyncDatabaseMissing + item.servername + mtext::kSyncMissingDatabase + item.dbname;
    return mtext::kSyncTableMissing + item.servername + mtext::kSyncMissingDatabase + item.dbname +
           mtext::kSyncMissingTable + item.tablename;
}

}  // namespace

TSyncTree sync_tree_of(const TServerTree& read)
{
    TSyncTree tree;
    tree.server = read.server;
    for (const TDatabaseNode& node : read.databases) {
        TSyncDatabase& database = tree.databases.emplace_back();
        database.name = node.name;
        // The database's target name starts as its own name. Its tables start unchecked.
        database.data.target_dbname = node.name;
        for (const TTableNode& table : node.tables)
            database.tables.push_back({table.name, false, TSyncNodeData{{}, node.name, 0}});
    }
    return tree;
}

TSyncNodeData* sync_node_data(TSyncTree& tree, TSyncNodeRef node)
{
    if (!has_node(tree, node)) return nullptr;
    TSyncDatabase& database = tree.databases[node.database];
    return node.table < 0 ? &database.data : &database.tables[node.table].data;
}

bool sync_node_checked(const TSyncTree& tree, TSyncNodeRef node)
{
    if (!has_node(tree, node)) return false;
    const TSyncDatabase& database = tree.databases[node.database];
    // A database reads as checked only when it is fully checked; Partly reads as false.
    return node.table < 0 ? database.state == TNodeCheck::Checked : database.tables[node.table].checked;
}

void check_sync_node(TSyncTree& tree, TSyncNodeRef node, bool checked)
{
    // This only guards against a bad reference; the returned pointer is not used.
    if (!sync_node_data(tree, node)) return;
    TSyncDatabase& database = tree.databases[node.database];
    if (node.table >= 0) {
        database.tables[node.table].checked = checked;
        // Checking one table recomputes the database's state, which can make it Partly or Checked.
        database.state = state_of_tables(database);
        return;
    }
    database.state = checked ? TNodeCheck::Checked : TNodeCheck::Unchecked;
    // Checking or unchecking a database sets every one of its tables the same way.
    for (TSyncTable& table : database.tables) table.checked = checked;
}

void store_node_edits(TSyncTree& tree, TSyncNodeRef node, const std::string& target_dbname, bool overwrite)
{
    // Edits are kept only on a checked node. For a database that means fully checked, so edits on
    // a Partly database are dropped.
    if (!sync_node_checked(tree, node)) return;
    TSyncNodeData* data = sync_node_data(tree, node);
    data->target_dbname = target_dbname;
    data->overwrite = overwrite ? 1 : 0;
}

std::vector<TSyncXmlItem> selected_sync_items(const TSyncTree& tree)
{
    std::vector<TSyncXmlItem> items;
    for (const TSyncDatabase& database : tree.databases) {
        // A fully checked database gives one level-0 item and a Partly one gives an item for each
        // checked table. Example: sales checked fully and shop with orders checked give the items
        // sales and orders.
        if (database.state == TNodeCheck::Checked) {
            TSyncXmlItem& item = items.emplace_back();
            item.caption = database.name;
            item.dbname = database.name;
            item.target_dbname = database.data.target_dbname;
        } else if (database.state == TNodeCheck::Partly) {
            for (const TSyncTable& table : database.tables) {
                if (!table.checked) continue;
                TSyncXmlItem& item = items.emplace_back();
                item.caption = table.name;
                item.backuplevel = 1;
                item.dbname = database.name;
                item.tablename = table.name;
                item.target_dbname = table.data.target_dbname;
            }
        }
    }
    return items;
}

std::string sync_display_text(const std::string& server, const std::vector<TSyncXmlItem>& items)
{
    std::string text;
    for (const TSyncXmlItem& item : items) {
        if (!text.empty()) text += ',';
        // Example: server db1 with items sales and shop.orders gives
        // "[db1->sales],[db1->shop->orders]".
        text += "[" + server + "->" + item.dbname;
        if (item.backuplevel == 1) text += "->" + item.tablename;
        text += "]";
    }
    return text;
}

std::optional<std::string> validate_sync_selection(const TSyncChoice& choice)
{
    // Items are required only when including by tree, so exclusion or filter mode passes with no
    // items.
    const bool by_tree = choice.include && choice.tree_mode;
    if (by_tree && choice.items.empty()) return mtext::kSyncNothingSelected;
    if (!choice.target) return mtext::kSyncSelectTarget;
    if (!choice.source) return mtext::kSyncSelectSource;
    // Different servers pass at once; the rest applies only when source and target are the same.
    if (*choice.source != *choice.target) return std::nullopt;
    // One server: only databases copied under other names can be told apart.
    if (!by_tree) return mtext::kSyncSameServer;
    // Every item must name a target database that differs from its source. The first one that does
    // not is reported.
    for (const TSyncXmlItem& item : choice.items)
        if (item.target_dbname == item.dbname)
            return mtext::kSyncSameDatabaseBefore + item.dbname + mtext::kSyncSameDatabaseAfter;
    return std::nullopt;
}

TSyncSelectionText save_sync_selection(const TSyncChoice& choice, bool overwrite)
{
    TSyncSettings settings;
    // Version 1 marks the current format; read_sync_selection treats version 0 as the older,
    // per-item form.
    settings.version = 1;
    // A server not chosen is stored as empty text.
    settings.source_server = choice.source.value_or("");
    settings.target_server = choice.target.value_or("");
    settings.overwrite = overwrite ? 1 : 0;
    settings.items = choice.items;
    return {sync_xml_text(settings), sync_display_text(settings.source_server, choice.items), settings.source_server};
}

bool read_sync_selection(const std::string& text, TSyncStored& stored, std::string& error)
{
    // stored is reset first, so nothing from an earlier read survives.
    stored = TSyncStored{};
    if (!read_sync_xml(text, stored.settings, error)) return false;
    const TSyncSettings& settings = stored.settings;
    stored.source = settings.source_server;
    stored.target = settings.target_server;
    // Only version-0 texts fall back to the server names kept in the items. A newer text keeps its
    // empty servers empty.
    if (settings.version != 0) return true;
    // An older manager named the servers in every item; the first that names one counts.
    for (const TSyncXmlItem& item : settings.items) {
        // Example: items naming source A and then B leave A, because later items fill a field only
        // while it is still empty.
        if (stored.source.empty()) stored.source = item.servername;
        if (stored.target.empty()) stored.target = item.target_server;
    }
    return true;
}

TSyncApplied apply_sync_selection(const TSyncStored& stored, TSyncTree& tree)
{
    TSyncApplied applied;
    // Items apply in stored order, so a later item on the same node overwrites the data of an
    // earlier one.
    for (const TSyncXmlItem& item : stored.settings.items) {
        const std::optional<TSyncNodeRef> node = find_sync_node(tree, item);
        if (!node) {
            applied.messages.push_back(missing_item_text(item));
            continue;
        }
        // Not null here, because find_sync_node only returns indexes inside the tree.
        TSyncNodeData* data = sync_node_data(tree, *node);
        data->target_server = item.target_server;
        data->target_dbname = item.target_dbname;
        data->overwrite = item.overwrite;
        // The data is stored before checking. For a database node the check also checks all of its
        // tables.
        check_sync_node(tree, *node, true);
        // last holds the node of the last item that was found.
        applied.last = node;
    }
    return applied;
}

int find_server_item(const std::vector<std::string>& items, const std::string& name)
{
    // Returns the index of the first item matching without regard to case, or -1 when none does.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (same_text_nocase(items[i], name)) return i;
    return -1;
}
