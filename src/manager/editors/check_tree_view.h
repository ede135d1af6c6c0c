#pragma once
// A tree whose nodes are unchecked, checked or partly checked. A click on a box
// keeps the whole tree consistent: the subtree takes the new state and every
// ancestor is recomputed from its children up to the root. Programs load a saved
// selection through ChangeNodeState, which cascades as ChangeParent and
// ChangeChildren say and raises no event.
#include <QIcon>
#include <QList>

#include "manager/editors/state_image_view.h"

class TCheckTreeView : public TStateImageView {
    Q_OBJECT

public:
    using TStateClickEvent = std::function<void(QTreeWidgetItem* Node)>;
    // Clearing AllowChangeImage keeps the node's picture as it is; clearing it in
    // OnNodeExpanding stops the expansion.
    using TTVFNodeExpandedEvent = std::function<void(QObject* Sender, QTreeWidgetItem* Node, bool& AllowChangeImage)>;

    explicit TCheckTreeView(QWidget* parent = nullptr);

    // A click on a checked box makes it partly checked instead of unchecked.
    bool ThreeState = false;
    TStateClickEvent OnStateClick;  // after a click on a box has been applied
    TNotifyEvent OnNodeClick;       // a click on a node outside its box
    TTVFNodeExpandedEvent OnNodeCollapsed;
    TTVFNodeExpandedEvent OnNodeExpanded;
    TTVFNodeExpandedEvent OnNodeExpanding;
    bool ChangeParent = true;    // ChangeNodeState recomputes the ancestors
    bool ChangeChildren = true;  // ChangeNodeState copies the state down

    // Nodes by absolute index: every node of the tree in display order, expanded or not.
    int NodeCount() const;
    QTreeWidgetItem* NodeAt(int absolute_index) const;
    int AbsoluteIndex(const QTreeWidgetItem* node) const;  // -1 for a node of another tree

    // csNone for an index out of range or a node without a box.
    TCheckState FReadCheckState(int absolute_index) const;
    // No cascade and no event; an index out of range changes nothing.
    void FWriteCheckState(int absolute_index, TCheckState state);

    void ChangeCheckState(QTreeWidgetItem* node);
    void ChangeNodeState(QTreeWidgetItem* node, TCheckState state);
    void setparentstate(QTreeWidgetItem* node);
    void setchildrentstate(QTreeWidgetItem* node);

    // Node pictures: picture 1 shows a closed node, picture 2 an open one.
    void SetImages(const QList<QIcon>& images);
    static int ImageIndex(const QTreeWidgetItem* node);
    void SetImageIndex(QTreeWidgetItem* node, int index);

protected:
    void Click(const HitTestResult& hit) override;

private:
    void OnMyCollapsed(QTreeWidgetItem* node);
    void OnMyExpanded(QTreeWidgetItem* node);
    bool OnMyExpanding(QTreeWidgetItem* node);
    void CascadeFrom(QTreeWidgetItem* node, bool parents, bool children);

    QList<QIcon> images_;
    bool vetoing_expansion_ = false;
};
