/*
 * Keeps the check states of a tree consistent and handles node pictures and expansion events. A
 * node's state is its state-image index, with -1 for no box. A click on a box steps the state,
 * copies it down the subtree and recomputes every ancestor. ChangeNodeState does the same only as
 * far as ChangeParent and ChangeChildren allow. Qt's expanded and collapsed signals are routed
 * through OnMyExpanding, OnMyExpanded and OnMyCollapsed, which call the handlers and set pictures
 * 1 and 2. Absolute indexes count every node in display order, so each lookup walks the tree from
 * its start.
 */
#include "manager/editors/check_tree_view.h"

#include <QTreeWidgetItemIterator>

namespace {

// The picture index is kept in the item's data, so SetImages can refresh the icons of exactly the
// nodes that were given one.
constexpr int kImageIndexRole = Qt::UserRole + 0x5101;
constexpr int kClosedImage = 1;
constexpr int kOpenImage = 2;

// csNone is written as index -1, which removes the node's box.
void write_state(QTreeWidgetItem* node, TCheckState state) { SetStateIndex(node, state == csNone ? -1 : state); }

}  // namespace

TCheckTreeView::TCheckTreeView(QWidget* parent) : TStateImageView(parent)
{
    // Qt reports an expansion only once it has happened; a refused one is undone
    // at once, before anything is painted, and leaves no trace in the events.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (vetoing_expansion_) return;
        if (!OnMyExpanding(node)) {
            vetoing_expansion_ = true;
            collapseItem(node);
            vetoing_expansion_ = false;
            return;
        }
        OnMyExpanded(node);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (!vetoing_expansion_) OnMyCollapsed(node);
    });
}

int TCheckTreeView::NodeCount() const
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<TCheckTreeView*>(this)); *it; ++it) ++n;
    return n;
}

QTreeWidgetItem* TCheckTreeView::NodeAt(int absolute_index) const
{
    if (absolute_index < 0) return nullptr;
    QTreeWidgetItemIterator it(const_cast<TCheckTreeView*>(this));
    // When the index is past the last node, the iterator ends and returns null.
    for (int i = 0; *it && i < absolute_index; ++i) ++it;
    return *it;
}

int TCheckTreeView::AbsoluteIndex(const QTreeWidgetItem* node) const
{
    int i = 0;
    for (QTreeWidgetItemIterator it(const_cast<TCheckTreeView*>(this)); *it; ++it, ++i)
        if (*it == node) return i;
    return -1;
}

TCheckState TCheckTreeView::FReadCheckState(int absolute_index) const
{
    QTreeWidgetItem* node = NodeAt(absolute_index);
    if (!node || StateIndex(node) == -1) return csNone;
    // The stored index is returned as the state without any check, so it must be one of
    // TCheckState's values.
    return static_cast<TCheckState>(StateIndex(node));
}

void TCheckTreeView::FWriteCheckState(int absolute_index, TCheckState state)
{
    if (QTreeWidgetItem* node = NodeAt(absolute_index)) write_state(node, state);
}

void TCheckTreeView::ChangeCheckState(QTreeWidgetItem* node)
{
    switch (StateIndex(node)) {
    case csUnchecked: write_state(node, csChecked); break;
    // With ThreeState the cycle is unchecked, checked, partly checked, unchecked; without it, the
    // state toggles between unchecked and checked.
    case csChecked: write_state(node, ThreeState ? csPartlyChecked : csUnchecked); break;
    default: write_state(node, csUnchecked); break;
    }
}

void TCheckTreeView::ChangeNodeState(QTreeWidgetItem* node, TCheckState state)
{
    if (!node) return;
    write_state(node, state);
    CascadeFrom(node, ChangeParent, ChangeChildren);
}

void TCheckTreeView::CascadeFrom(QTreeWidgetItem* node, bool parents, bool children)
{
    // Ancestors come first; they are read from the node's siblings, and the children written
    // afterwards do not change that result.
    if (parents) setparentstate(node);
    if (children) setchildrentstate(node);
}

void TCheckTreeView::setparentstate(QTreeWidgetItem* node)
{
    // Climbs to the root every time, whether or not a state changed on the way.
    for (; node && node->parent(); node = node->parent()) {
        QTreeWidgetItem* parent = node->parent();
        int checked = 0, unchecked = 0, partly = 0;
        for (int i = 0; i < parent->childCount(); ++i) {
            switch (StateIndex(parent->child(i))) {
            case csUnchecked: ++unchecked; break;
            case csChecked: ++checked; break;
            case csPartlyChecked: ++partly; break;
            default: break;  // no box: neither, but still a child
            }
        }
        TCheckState result;
        // Example: children checked, checked, unchecked give partly checked. Three checked give
        // checked. Unchecked children or children without a box, with none checked, give
        // unchecked.
        if (partly > 0 || (checked > 0 && unchecked > 0))
            result = csPartlyChecked;
        else if (checked == 0)
            result = csUnchecked;
        else if (checked == parent->childCount())
            result = csChecked;
        else
            result = csPartlyChecked;  // checked children beside children without a box
        write_state(parent, result);
    }
}

void TCheckTreeView::setchildrentstate(QTreeWidgetItem* node)
{
    // A partly checked node has no single state to copy down, and a leaf has nothing to copy it
    // to.
    if (!node || StateIndex(node) == csPartlyChecked || node->childCount() == 0) return;
    // The raw index, so "no box" spreads as well.
    const int state = StateIndex(node);
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        // Grandchildren are reached through the recursion, so a deep tree makes deep calls.
        SetStateIndex(child, state);
        if (child->childCount() > 0) setchildrentstate(child);
    }
}

void TCheckTreeView::SetImages(const QList<QIcon>& images)
{
    images_ = images;
    // QList::value gives an empty icon for an index with no picture, so a short list clears those
    // icons instead of failing.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->data(0, kImageIndexRole).isValid()) (*it)->setIcon(0, images_.value(ImageIndex(*it)));
}

int TCheckTreeView::ImageIndex(const QTreeWidgetItem* node)
{
    QVariant v = node->data(0, kImageIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

void TCheckTreeView::SetImageIndex(QTreeWidgetItem* node, int index)
{
    node->setData(0, kImageIndexRole, index);
    node->setIcon(0, images_.value(index));
}

void TCheckTreeView::Click(const HitTestResult& hit)
{
    if (!hit.item) return;
    if (hit.on_state_icon) {
        // A click always cascades both ways; ChangeParent and ChangeChildren only
        // govern ChangeNodeState.
        ChangeCheckState(hit.item);
        // The state is applied and cascaded before OnStateClick runs, so the handler sees the
        // final states of the whole tree.
        CascadeFrom(hit.item, true, true);
        if (OnStateClick) OnStateClick(hit.item);
    } else if (OnNodeClick) {
        OnNodeClick(this);
    }
}

void TCheckTreeView::OnMyCollapsed(QTreeWidgetItem* node)
{
    bool allow_change_image = true;
    if (OnNodeCollapsed) OnNodeCollapsed(this, node, allow_change_image);
    // A handler that clears allow_change_image keeps the node's current picture.
    if (allow_change_image) SetImageIndex(node, kClosedImage);
}

void TCheckTreeView::OnMyExpanded(QTreeWidgetItem* node)
{
    bool allow_change_image = true;
    if (OnNodeExpanded) {
        // The expanded node becomes current before the handler runs, so the handler can read it as
        // the current item.
        setCurrentItem(node);
        OnNodeExpanded(this, node, allow_change_image);
    }
    if (allow_change_image) SetImageIndex(node, kOpenImage);
}

bool TCheckTreeView::OnMyExpanding(QTreeWidgetItem* node)
{
    bool allow_expansion = true;
    if (!OnNodeExpanding) return allow_expansion;
    OnNodeExpanding(this, node, allow_expansion);
    // Children the handler has just added take the node's state.
    setchildrentstate(node);
    return allow_expansion;
}
