/*
 * Holds one process-wide error sink behind a mutex. report_catalog_error copies the sink under the
 * lock and calls it after releasing it, so a sink may set a new sink without waiting on that lock.
 * With no sink set, text goes to the trace log, or to standard error when there is none.
 */
#include "catalog/catalog_error_sink.h"

#include "backupset/trace_log.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_sink_mutex;
CatalogErrorSink g_sink;

}  // namespace

void set_catalog_error_sink(CatalogErrorSink sink)
{
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    g_sink = std::move(sink);
}

void report_catalog_error(const std::string& text)
{
    CatalogErrorSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sink_mutex);
        // A copy, so a sink replaced meanwhile still finishes this call.
        sink = g_sink;
    }
    if (sink) {
        sink(text);
    } else if (g_trace_log) {
        TRACE_LOG("%s", text.c_str());
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}
