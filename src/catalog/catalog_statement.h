#pragma once
// One catalogue statement as both catalogue modules run it: an empty text fails
// without a word, a failing statement hands its reason to `failed`, and neither
// throws.
#include "platform/sqlite_db.h"

#include <functional>
#include <memory>
#include <string>

using CatalogFailure = std::function<void(const std::string& reason)>;

std::unique_ptr<TSqliteQuery> query_catalog(TSqliteConnection& conn, const std::string& sql, const SqlValues& values,
                                            const CatalogFailure& failed);
// `busy` (when given) tells whether another program's lock failed it.
bool execute_catalog(TSqliteConnection& conn, const std::string& sql, const SqlValues& values,
                     const CatalogFailure& failed, bool* busy = nullptr);
