#pragma once
// Report-style lists: the columns take their captions and the widths the pages
// give as hints, widened where a caption needs more, so no caption is cut.
#include <QStringList>
#include <vector>

class QTreeWidget;

void set_columns(QTreeWidget* view, const QStringList& captions, const std::vector<int>& width_hints);
