/*
 * Keeps each item's state image index in a private item role and derives everything else from it.
 * The delegate sets or clears the check indicator from the index, and hit tests ask the delegate
 * for the same rectangle it paints. Qt's check state role is rewritten as a mirror whenever the
 * index or the view's StateImages flag changes. Mouse releases and Space both lead to the
 * subclass's Click, and with StateImages off every box rectangle is empty.
 */
#include "manager/editors/state_image_view.h"

#include "manager/base/manager_texts.h"
#include "platform/qt/item_view_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

namespace {

// Far above Qt::UserRole so that the users' own item data never collides with it.
constexpr int kStateIndexRole = Qt::UserRole + 0x5100;

// Any index other than 2 or 3, such as 1 or -1, yields Unchecked, so callers test shows_box first
// when no box should appear.
Qt::CheckState box_of(int state_index)
{
    switch (state_index) {
    case csChecked: return Qt::Checked;
    case csPartlyChecked: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

// Only 1 to 3 draw a box; -1 (no data) and csNone (0) draw none.
bool shows_box(int state_index) { return state_index >= csUnchecked && state_index <= csPartlyChecked; }

// Assistive tools read an item's tick from Qt's check state, so every box that
// is drawn is mirrored there; an item whose view draws no box has none. Over the
// accessibility bus Qt tells only "checked", so the other two boxes say what
// they are in words.
void MirrorCheckState(QTreeWidgetItem* item, int index)
{
    const auto* view = qobject_cast<const TStateImageView*>(item->treeWidget());
    // With no view, or a view that is not a TStateImageView, the box counts as drawn, so the
    // mirror follows the index alone.
    const bool drawn = shows_box(index) && (!view || view->StateImages());
    item->setData(0, Qt::CheckStateRole, drawn ? QVariant(static_cast<int>(box_of(index))) : QVariant());
    // Checked gets no words, since the accessible checked state already says it.
    const char* words = !drawn                     ? nullptr
                        : index == csUnchecked     ? mtext::kNotChecked
                        : index == csPartlyChecked ? mtext::kPartlyChecked
                                                   : nullptr;
    item->setData(0, Qt::AccessibleDescriptionRole, words ? QVariant(QString(words)) : QVariant());
}

}  // namespace

int StateIndex(const QTreeWidgetItem* item)
{
    QVariant v = item->data(0, kStateIndexRole);
    // An item that was never given an index reads -1, the "no state image" value.
    return v.isValid() ? v.toInt() : -1;
}

void SetStateIndex(QTreeWidgetItem* item, int index)
{
    // The mirror is rewritten only here; an index written to the role any other way leaves Qt's
    // check state out of step.
    item->setData(0, kStateIndexRole, index);
    MirrorCheckState(item, index);
}

void TStateImageDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Only column 0 carries a box; other columns get an invalid value and so lose the indicator.
    QVariant v = index.column() == 0 ? index.data(kStateIndexRole) : QVariant();
    if (state_images && v.isValid() && shows_box(v.toInt())) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = box_of(v.toInt());
    } else {
        // Cleared explicitly, so the box follows the state index alone and not whatever the base
        // class read from the check state role.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
}

bool TStateImageDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    // The boxes change only by the views' own rules, never by Qt's check toggling.
    return false;
}

QRect TStateImageDelegate::StateIconRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Works on a copy and runs the same initStyleOption that painting uses, so the rectangle
    // matches what is drawn.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) return {};
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
}

TStateImageView::TStateImageView(QWidget* parent) : QTreeWidget(parent), delegate_(new TStateImageDelegate(this))
{
    setItemDelegate(delegate_);
    set_item_view_keys(this);
}

void TStateImageView::SetStateImages(bool shown)
{
    delegate_->state_images = shown;
    for (QTreeWidgetItemIterator it(this); *it; ++it) MirrorCheckState(*it, StateIndex(*it));
    viewport()->update();
}

QRect TStateImageView::StateIconRect(QTreeWidgetItem* item) const
{
    QModelIndex index = indexFromItem(item, 0);
    if (!index.isValid()) return {};
    QStyleOptionViewItem opt;
    // Fills the option from the view's settings, as Qt does before painting, so the delegate
    // computes the painted geometry.
    initViewItemOption(&opt);
    opt.rect = visualRect(index);
    if (opt.rect.isEmpty()) return {};  // under a collapsed node
    return delegate_->StateIconRect(opt, index);
}

TStateImageView::HitTestResult TStateImageView::HitTest(const QPoint& viewport_pos) const
{
    HitTestResult hit;
    hit.item = itemAt(viewport_pos);
    // A point on the row but outside the box gives the item with on_state_icon false.
    hit.on_state_icon = hit.item && StateIconRect(hit.item).contains(viewport_pos);
    return hit;
}

void TStateImageView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class runs first, so selection and the current item are updated before Click sees
    // them.
    QTreeWidget::mouseReleaseEvent(event);
    QPoint pos = event->position().toPoint();
    // A release outside the viewport is dropped; a release over empty space still reaches Click,
    // with a null item.
    if (event->button() == Qt::LeftButton && viewport()->rect().contains(pos)) Click(HitTest(pos));
}

void TStateImageView::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    // Only a plain Space on an item that shows a box is taken; otherwise the base class handles
    // the key.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && item &&
        !StateIconRect(item).isEmpty()) {
        Click({item, true});
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
