#include "platform/qt/item_view_keys.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QItemSelectionModel>

namespace {

bool single_choice(const QAbstractItemView* view)
{
    return view->selectionMode() == QAbstractItemView::SingleSelection;
}

// The current row is the chosen one, also where the program set it without choosing it.
void choose_current(QAbstractItemView* view, const QModelIndex& current)
{
    QItemSelectionModel* selection = view->selectionModel();
    if (!single_choice(view) || !current.isValid() || selection->isSelected(current)) return;
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
    if (view->selectionBehavior() == QAbstractItemView::SelectRows) how |= QItemSelectionModel::Rows;
    selection->select(current, how);
}

// Qt gives a view a current row when the focus first comes in; one whose
// current row the program cleared would take the focus with none to act on.
class TFocusInRow : public QObject {
public:
    explicit TFocusInRow(QAbstractItemView* view) : QObject(view), view_(view) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn || !single_choice(view_) || view_->currentIndex().isValid()) return false;
        // A click chooses its own row.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) return false;
        QAbstractItemModel* model = view_->model();
        const QModelIndex first = model ? model->index(0, 0, view_->rootIndex()) : QModelIndex();
        if (first.isValid()) view_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        return false;
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

void set_item_view_keys(QAbstractItemView* view)
{
    view->setTabKeyNavigation(false);
    view->installEventFilter(new TFocusInRow(view));
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [view](const QModelIndex& current) { choose_current(view, current); });
}
