#pragma once
// The synchronisation selection panel without its controls: the source server's
// databases and tables with their check marks and target names, the chosen
// items, the synchronisation XML and display text made of them, a stored XML
// applied back to them, and the panel's checks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/settings_xml.h"
#include "manager/base/database_selection_form.h"

// What a database or table node carries besides its name and check mark.
struct TSyncNodeData {
    std::string target_server;  // set from an older layout only; never written
    std::string target_dbname;  // the source database's own name until changed
    int32_t overwrite = 0;
};

struct TSyncTable {
    std::string name;
    bool checked = false;
    TSyncNodeData data;
};

struct TSyncDatabase {
    std::string name;
    TNodeCheck state = TNodeCheck::Unchecked;
    TSyncNodeData data;
    std::vector<TSyncTable> tables;
};

// The source server's tree as the server listed it.
struct TSyncTree {
    std::string server;
    std::vector<TSyncDatabase> databases;
};

// A node of the tree: database -1 is the server node (no data), table -1 a database.
struct TSyncNodeRef {
    int database = -1;
    int table = -1;
    bool HasData() const { return database >= 0; }
    int Level() const { return table >= 0 ? 1 : 0; }
    bool operator==(const TSyncNodeRef&) const = default;
};

// Every node unchecked, each one's target the database's own name.
TSyncTree sync_tree_of(const TServerTree& read);
// Null for the server node or a node the tree does not have.
TSyncNodeData* sync_node_data(TSyncTree& tree, TSyncNodeRef node);
bool sync_node_checked(const TSyncTree& tree, TSyncNodeRef node);
// Checks or unchecks a node with its tables, and recomputes its database.
void check_sync_node(TSyncTree& tree, TSyncNodeRef node, bool checked);
// What the node edits keep when another node is chosen: only a checked node takes them.
void store_node_edits(TSyncTree& tree, TSyncNodeRef node, const std::string& target_dbname, bool overwrite);

// The chosen items in tree order: each checked database whole, and under a partly
// checked database each checked table.
std::vector<TSyncXmlItem> selected_sync_items(const TSyncTree& tree);
// "[server->db]" for a database, "[server->db->table]" for a table, joined by ",".
std::string sync_display_text(const std::string& server, const std::vector<TSyncXmlItem>& items);

// The panel as its checks see it.
struct TSyncChoice {
    bool include = true;                // selection-mode item 0
    bool tree_mode = true;              // rbtree checked
    std::optional<std::string> source;  // the selected source item; none when none is
    std::optional<std::string> target;
    std::vector<TSyncXmlItem> items;  // the chosen items
};

// The panel's checks in their order; the first failing one's message.
std::optional<std::string> validate_sync_selection(const TSyncChoice& choice);

// The XML the editor stores (current layout) and the display text beside it.
struct TSyncSelectionText {
    std::string xml;
    std::string display;
    std::string source;
};
TSyncSelectionText save_sync_selection(const TSyncChoice& choice, bool overwrite);

// A stored XML read for the panel: the servers to choose and the items to apply.
struct TSyncStored {
    TSyncSettings settings;
    std::string source;  // the source server to choose
    std::string target;  // the target server to choose; empty: leave the combo
};
// Either layout; an older one takes its source and, when it has no `target`, its
// target server from its items. False with the reader's message for a text that
// is no synchronisation XML.
bool read_sync_selection(const std::string& text, TSyncStored& stored, std::string& error);

struct TSyncApplied {
    std::vector<std::string> messages;  // one per item the tree does not have, in order
    std::optional<TSyncNodeRef> last;   // the last node applied, whose edits the panel shows
};
// Checks each stored item's node with its target name and overwrite value. Names
// compare without regard to case; the first node in tree order that matches wins.
TSyncApplied apply_sync_selection(const TSyncStored& stored, TSyncTree& tree);

// The item of `items` whose text is `name` without regard to case; -1 when none is.
int find_server_item(const std::vector<std::string>& items, const std::string& name);
