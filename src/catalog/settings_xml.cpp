/*
 * Writes and reads, with pugixml, the restore XML of restore jobs and the synchronisation XML of
 * synchronisation jobs. The writers build a document from the item structs and name each item
 * element from its caption through xml_element_name. The readers parse with load, walk the element
 * children and take each field from a child element, using a default when the child is missing.
 * Numbers go through to_int, so one bad number ends the read with an error. read_sync_xml first
 * collects the job-wide values and the selection node, then reads the items and takes servers and
 * overwrite either from each item or from the job, depending on the version.
 */
#include "catalog/settings_xml.h"

#include "catalog/settings_texts.h"
#include "platform/text_utils.h"
#include "platform/xml_utils.h"

#include <pugixml.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string xml_element_name(const std::string& prefix, const std::string& caption)
{
    std::string name = prefix;
    for (char c : caption) {
        // Example: prefix "restore_" and caption "my db (1)" give "restore_my_db__1_". Each byte
        // of a multi-byte UTF-8 character becomes its own "_".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        name += plain ? c : '_';
    }
    return name;
}

namespace {

// parse_ws_pcdata_single keeps a text node that holds only blanks when it is an element's single
// child, so such a value is not dropped during the parse.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// Decimal, as the platform's StrToInt read it: surrounding blanks allowed, anything else an error.
bool to_int(const std::string& text, int32_t& value, std::string& error)
{
    const std::string t = trim_text(text);
    char* end = nullptr;
    errno = 0;
    // strtol stops at the first character it cannot use. Requiring `end` to reach the string's end
    // rejects "12x" and "1 2", and an empty trimmed text is rejected on its own. Values outside
    // int32_t, such as 3000000000, fail even where long has 64 bits. The message quotes the
    // untrimmed text.
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        error = "'" + text + "' is not a valid integer value";
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

bool load(pugi::xml_document& doc, const std::string& text, std::string& error)
{
    // The buffer is read as UTF-8 whatever its declaration says. On failure the error gives
    // pugixml's description and the byte offset where parsing stopped.
    const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) {
        error = std::string("Invalid settings XML: ") + result.description() + " at offset " +
                std::to_string(result.offset);
        return false;
    }
    return true;
}

bool same_name(const pugi::xml_node& node, const char* name) { return same_text_nocase(node.name(), name); }

}  // namespace

std::string restore_xml_text(const std::vector<TRestoreXmlItem>& items)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("restore");
    for (const auto& item : items) {
        pugi::xml_node node = root.append_child(xml_element_name("restore_", item.caption).c_str());
        xml_add_text_child(node, "backuplevel", std::to_string(item.backuplevel));
        xml_add_text_child(node, "servername", item.servername);
        xml_add_text_child(node, "dbname", item.dbname);
        // tablename is written only for level 1 items, and backupset and backup_id only for
        // selection 1, matching the fields read_restore_xml takes back.
        if (item.backuplevel == 1) xml_add_text_child(node, "tablename", item.tablename);
        xml_add_text_child(node, "charset", item.charset);
        xml_add_text_child(node, "target_server", item.target_server);
        xml_add_text_child(node, "target_dbname", item.target_dbname);
        xml_add_text_child(node, "overwrite", std::to_string(item.overwrite));
        xml_add_text_child(node, "backup_selection", std::to_string(item.backup_selection));
        if (item.backup_selection == 1) {
            xml_add_text_child(node, "backupset", item.backupset);
            xml_add_text_child(node, "backup_id", std::to_string(item.backup_id));
        }
    }
    return xml_document_text(doc);
}

bool read_restore_xml(const std::string& text, std::vector<TRestoreXmlItem>& items, std::string& error)
{
    items.clear();
    error.clear();
    // An empty text means a job with no restore items, not an error. items and error are cleared
    // on every call, so after a failure items holds only the items read before the bad element.
    if (text.empty()) return true;
    pugi::xml_document doc;
    if (!load(doc, text, error)) return false;
    for (pugi::xml_node node = doc.document_element().first_child(); node; node = node.next_sibling()) {
        // Comments and other non-element children of the root are skipped. The root's own name is
        // never checked.
        if (node.type() != pugi::node_element) continue;
        TRestoreXmlItem item;
        item.caption = node.name();
        if (!to_int(xml_child_text(node, "backuplevel", "0"), item.backuplevel, error)) return false;
        item.servername = xml_child_text(node, "servername", "");
        item.dbname = xml_child_text(node, "dbname", "");
        // A missing charset element reads as "<Default>", the same value the struct starts with.
        item.charset = xml_child_text(node, "charset", "<Default>");
        if (item.backuplevel == 1) item.tablename = xml_child_text(node, "tablename", "");
        // The target names are trimmed, but the source server and database names are kept exactly
        // as written.
        item.target_server = trim_text(xml_child_text(node, "target_server", ""));
        item.target_dbname = trim_text(xml_child_text(node, "target_dbname", ""));
        // backup_id is parsed for every item, so a bad number there fails the whole read even when
        // backup_selection is not 1.
        if (!to_int(xml_child_text(node, "overwrite", "0"), item.overwrite, error) ||
            !to_int(xml_child_text(node, "backup_selection", "0"), item.backup_selection, error) ||
            !to_int(xml_child_text(node, "backup_id", "0"), item.backup_id, error))
            return false;
        if (item.backup_selection == 1) item.backupset = xml_child_text(node, "backupset", "");
        items.push_back(std::move(item));
    }
    return true;
}

std::string sync_xml_text(const TSyncSettings& settings)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("sync");
    xml_add_text_child(root.append_child("server"), "name", settings.source_server);
    xml_add_text_child(root.append_child("target"), "name", settings.target_server);
    xml_add_text_child(root.append_child("overwrite"), "value", std::to_string(settings.overwrite));
    // The writer always stores version 1, so a text written here is always read back in the
    // current layout.
    xml_add_text_child(root.append_child("version"), "value", "1");
    pugi::xml_node selection = root.append_child("selection");
    for (const auto& item : settings.items) {
        pugi::xml_node node = selection.append_child(xml_element_name("sync_", item.caption).c_str());
        xml_add_text_child(node, "backuplevel", std::to_string(item.backuplevel));
        xml_add_text_child(node, "dbname", item.dbname);
        if (item.backuplevel == 1) xml_add_text_child(node, "tablename", item.tablename);
        xml_add_text_child(node, "target_dbname", item.target_dbname);
    }
    return xml_document_text(doc);
}

bool read_sync_xml(const std::string& text, TSyncSettings& settings, std::string& error)
{
    settings = TSyncSettings{};
    error.clear();
    if (text.empty()) return true;
    pugi::xml_document doc;
    if (!load(doc, text, error)) return false;
    pugi::xml_node selection;
    for (pugi::xml_node node = doc.document_element().first_child(); node; node = node.next_sibling()) {
        if (same_name(node, "selection")) {
            // Only the first selection element counts. Without one, `selection` stays a null node,
            // its first_child is null as well, and the item loop below runs zero times.
            if (!selection) selection = node;
        } else if (same_name(node, "server")) {
            settings.source_server = xml_child_text(node, "name", "");
        } else if (same_name(node, "target")) {
            settings.target_server = xml_child_text(node, "name", "");
        } else if (same_name(node, "overwrite")) {
            if (!to_int(xml_child_text(node, "value", "0"), settings.overwrite, error)) return false;
        } else if (same_name(node, "version")) {
            if (!to_int(xml_child_text(node, "value", "0"), settings.version, error)) return false;
        }
    }
    // A missing version element leaves version at 0, which marks the older layout. Any other
    // number, 1 or not, is read as the current layout. Because the job-wide values are gathered in
    // the first loop, their position among the root's children does not matter.
    const bool old_layout = settings.version == 0;
    for (pugi::xml_node node = selection.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        TSyncXmlItem item;
        item.caption = node.name();
        if (!to_int(xml_child_text(node, "backuplevel", "0"), item.backuplevel, error)) return false;
        item.dbname = xml_child_text(node, "dbname", "");
        if (item.backuplevel == 1) item.tablename = xml_child_text(node, "tablename", "");
        item.target_dbname = xml_child_text(node, "target_dbname", "");
        if (old_layout) {
            item.servername = xml_child_text(node, "servername", "");
            item.target_server = xml_child_text(node, "target_server", "");
            if (!to_int(xml_child_text(node, "overwrite", "0"), item.overwrite, error)) return false;
        } else {
            // In the current layout every item takes the job's server names and overwrite value,
            // and any per-item elements of those names are ignored.
            item.servername = settings.source_server;
            item.target_server = settings.target_server;
            item.overwrite = settings.overwrite;
        }
        settings.items.push_back(std::move(item));
    }
    return true;
}
