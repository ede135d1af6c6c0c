/*
 * Wraps the connection's Query and Execute so that a TSqliteError becomes a call to `failed` with
 * its text and a null or false result, while an empty text returns at once without calling
 * `failed`.
 */
#include "catalog/catalog_statement.h"

std::unique_ptr<TSqliteQuery> query_catalog(TSqliteConnection& conn, const std::string& sql, const SqlValues& values,
                                            const CatalogFailure& failed)
{
    if (sql.empty()) return nullptr;
    try {
        return conn.Query(sql, values);
    } catch (const TSqliteError& e) {
        failed(e.what());
        return nullptr;
    }
}

bool execute_catalog(TSqliteConnection& conn, const std::string& sql, const SqlValues& values,
                     const CatalogFailure& failed, bool* busy)
{
    // Cleared first, so neither an empty text nor a success leaves a stale true behind.
    if (busy) *busy = false;
    if (sql.empty()) return false;
    try {
        conn.Execute(sql, values);
        return true;
    } catch (const TSqliteError& e) {
        if (busy) *busy = e.busy();
        failed(e.what());
        return false;
    }
}
