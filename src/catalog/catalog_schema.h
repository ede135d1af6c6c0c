#pragma once
// The catalogue schema and its one upgrade ladder, shared by every program that
// opens catalog.dat, so a file is always built by the same steps that upgrade it.
#include "platform/sqlite_db.h"

#include <cstdint>
#include <string>

constexpr int kCatalogVersion = 5;

struct DB_VER_ITEM {
    int32_t version;
    int32_t kind;  // 0 = statement; no current step is anything else
    bool (*function)(TSqliteConnection&);
    const char* statement;
};

// The 25 steps in the order they run.
const DB_VER_ITEM* catalog_upgrade_steps(int& count);

// Reads the stored version without a write transaction, so a current file opens
// while another program holds its write lock. Only when a step is due are the
// version read again and every later step applied, inside one BEGIN IMMEDIATE
// transaction: a second program doing the same waits and then finds nothing to
// do, and a failing step leaves the file at its old version. A database without
// any table counts as version 0. On false `error` holds "Failed to get db version
// number." with SQLite's words, or the failing statement's message.
bool UpgradeCatalog(TSqliteConnection& conn, std::string& error);

// The version in dbver, or -1 when it cannot be read.
int catalog_version(TSqliteConnection& conn);

enum class CatalogOpenStage { None, Create, Connect, Upgrade };

struct CatalogOpenError {
    CatalogOpenStage stage = CatalogOpenStage::None;
    std::string message;  // SQLite's own text (or the ladder's)
    // Another program held the catalogue's write lock past the busy wait.
    bool busy = false;
    // What the programs show: "Failed to create database, error=...",
    // "Failed to connect to catalog , error=..." or the ladder's text.
    std::string text() const;
};

// Opens catalog.dat at `path`, creating it when missing, and runs the ladder.
// A file that is not a database is a connect failure and is never rewritten.
// `opened_before`: this program had the catalogue open already; a file that has gone
// or been emptied since is then a connect failure too, and is not made anew.
bool open_catalog_file(TSqliteConnection& conn, const std::string& path, CatalogOpenError& error,
                       bool opened_before = false);
