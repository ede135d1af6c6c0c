/*
 * Makes the state-image view a flat check list whose items cannot expand, and whose rows share one
 * height; a click on an item's box raises OnStateClick, then any click raises OnItemClick.
 */
#include "manager/editors/check_list_view.h"

TCheckListView::TCheckListView(QWidget* parent) : TStateImageView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
}

void TCheckListView::ChangeCheckState(QTreeWidgetItem* item)
{
    // Any state other than unchecked, including partly checked or no box, becomes unchecked.
    SetStateIndex(item, StateIndex(item) == csUnchecked ? csChecked : csUnchecked);
}

void TCheckListView::Click(const HitTestResult& hit)
{
    if (hit.item && hit.on_state_icon && OnStateClick) OnStateClick(hit.item);
    if (OnItemClick) OnItemClick(this);
}
