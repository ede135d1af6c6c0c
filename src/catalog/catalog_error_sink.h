#pragma once
// Where catalogue errors go. Each program sets its own sink: the agent writes
// them to its trace log, the manager shows them. A worker thread never blocks
// in a dialog for them.
#include <functional>
#include <string>

using CatalogErrorSink = std::function<void(const std::string& text)>;

// An empty sink restores the default: the trace log, or standard error when
// the process keeps none.
void set_catalog_error_sink(CatalogErrorSink sink);
void report_catalog_error(const std::string& text);
