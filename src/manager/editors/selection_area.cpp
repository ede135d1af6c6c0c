/*
 * Builds a stack that shows either the server's tree or a filter memo under its header, chosen by
 * two radio buttons. Tree mode is chosen at the start. Toggling rbtree_ runs ShowMode, which
 * switches the stack's page and then emits ModeChanged.
 */
#include "manager/editors/selection_area.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "manager/editors/dialog_controls.h"

TSelectionArea::TSelectionArea(QWidget* tree, QLabel* header, const char* filters, const char* by_tree,
                               const char* by_filter, QObject* parent)
    : QObject(parent), tree_(tree)
{
    plfilter_ = named(new QWidget, "plfilter");
    // Windows line ends in the initial filters become single newlines in the memo.
    mmfilter_ = make_memo("mmfilter", QString(filters).replace("\r\n", "\n"));
    header->setBuddy(mmfilter_);
    // The caption ends in blanks that a screen reader would speak as the name.
    mmfilter_->setAccessibleName(header->text().trimmed());
    auto* filter_layout = new QVBoxLayout(plfilter_);
    filter_layout->setContentsMargins(0, 0, 0, 0);
    filter_layout->addWidget(header);
    filter_layout->addWidget(mmfilter_);
    area_ = named(new QStackedWidget, "plselection");
    area_->addWidget(tree_);
    area_->addWidget(plfilter_);
    rbtree_ = named(new QRadioButton(by_tree), "rbtree");
    // The tree finds no name in a label; its button's caption says what it is for.
    auto* view = qobject_cast<QAbstractItemView*>(tree);
    // The tree widget may be a view itself or contain one. If neither holds, it gets no accessible
    // name.
    if (!view) view = tree->findChild<QAbstractItemView*>();
    if (view) view->setAccessibleName(by_tree);
    rbfilter_ = named(new QRadioButton(by_filter), "rbfilter");
    // Checking before the connect means the constructor emits no ModeChanged. The stack already
    // shows the tree, its first page.
    rbtree_->setChecked(true);
    // toggled fires on both check and uncheck, so switching mode in either direction reaches
    // ShowMode.
    connect(rbtree_, &QRadioButton::toggled, this, &TSelectionArea::ShowMode);
}

QHBoxLayout* TSelectionArea::TakeButtonRow()
{
    // Each call makes a new row. Adding it to the caller's layout reparents both buttons.
    auto* row = new QHBoxLayout;
    row->addWidget(rbtree_);
    row->addWidget(rbfilter_);
    row->addStretch();
    return row;
}

bool TSelectionArea::TreeMode() const { return rbtree_->isChecked(); }

void TSelectionArea::SetTreeMode(bool tree) { (tree ? rbtree_ : rbfilter_)->setChecked(true); }

std::string TSelectionArea::Filters() const { return memo_text(mmfilter_); }

void TSelectionArea::SetFilters(const std::string& filters) { set_memo_text(mmfilter_, filters); }

void TSelectionArea::ShowMode()
{
    area_->setCurrentWidget(rbtree_->isChecked() ? tree_ : plfilter_);
    emit ModeChanged();
}
