/*
 * Sets a tree view's captions and column widths.
 */
#include "manager/shell/view_columns.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

void set_columns(QTreeWidget* view, const QStringList& captions, const std::vector<int>& width_hints)
{
    view->setHeaderLabels(captions);
    QHeaderView* header = view->header();
    // Only columns with both a caption and a hint resize; hint 60 against a caption needing 85
    // gives 85.
    for (int c = 0; c < static_cast<int>(width_hints.size()) && c < captions.size(); ++c)
        header->resizeSection(c, std::max(width_hints[c], header->sectionSizeHint(c)));
}
