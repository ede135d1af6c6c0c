#pragma once
// A report-style list whose items are unchecked or checked. The list never
// changes a state by itself: a click on a box only raises OnStateClick and the
// handler decides (usually through ChangeCheckState).
#include "manager/editors/state_image_view.h"

class TCheckListView : public TStateImageView {
    Q_OBJECT

public:
    using TLVStateClickEvent = std::function<void(QTreeWidgetItem* Item)>;

    explicit TCheckListView(QWidget* parent = nullptr);

    TNotifyEvent OnItemClick;         // every click: on an item, its box or empty space
    TLVStateClickEvent OnStateClick;  // a click on an item's box, before OnItemClick

    // Unchecked becomes checked; anything else becomes unchecked.
    static void ChangeCheckState(QTreeWidgetItem* item);

protected:
    void Click(const HitTestResult& hit) override;
};
