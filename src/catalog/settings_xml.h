#pragma once
// The two XML texts of `resbackups`: the restore XML of restore jobs and the
// synchronisation XML of synchronisation jobs (current and older layout).
// Element names made from database names are written sanitised so the document
// stays well-formed; readers never look at those names.
#include <cstdint>
#include <string>
#include <vector>

// `caption` becomes an XML element name: every character other than ASCII
// letters, digits, "_", "-" and "." is written as "_".
std::string xml_element_name(const std::string& prefix, const std::string& caption);

struct TRestoreXmlItem {
    std::string caption;  // tree caption, only for the element name
    int32_t backuplevel = 0;
    std::string servername;
    std::string dbname;
    std::string tablename;  // level 1 only
    std::string charset = "<Default>";
    std::string target_server;
    std::string target_dbname;
    int32_t overwrite = 0;
    int32_t backup_selection = 0;
    std::string backupset;  // selection 1 only
    int32_t backup_id = 0;  // selection 1 only
};

std::string restore_xml_text(const std::vector<TRestoreXmlItem>& items);
// An empty text gives no items and true. False for a text that is not XML or a
// number element that is not a number; `error` says which.
bool read_restore_xml(const std::string& text, std::vector<TRestoreXmlItem>& items, std::string& error);

struct TSyncXmlItem {
    std::string caption;  // tree caption, only for the element name
    int32_t backuplevel = 0;
    std::string dbname;
    std::string tablename;  // level 1 only
    std::string target_dbname;
    // Older layout only: each item names its servers and overwrite. With the
    // current layout the reader copies the job-wide values in.
    std::string servername;
    std::string target_server;
    int32_t overwrite = 0;
};

struct TSyncSettings {
    int32_t version = 0;  // 0: older layout
    std::string source_server;
    std::string target_server;
    int32_t overwrite = 0;
    std::vector<TSyncXmlItem> items;
};

// Always the current layout, version 1.
std::string sync_xml_text(const TSyncSettings& settings);
// Reads either layout; `version` tells which one was found. Names of the root's
// children compare without case. Same failures as read_restore_xml.
bool read_sync_xml(const std::string& text, TSyncSettings& settings, std::string& error);
