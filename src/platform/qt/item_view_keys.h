#pragma once
// Keys in the lists and trees of our windows, as a desktop user expects them.
// Tab and Shift+Tab move on to the next control: a table would otherwise walk
// its cells, round and round, and never let the focus go. In a list of one
// choice the row the keyboard is on is the chosen row, as a click makes it:
// the focus coming in, a removed row or a program's move never leave the
// current row unselected, so what hangs on the choice follows the keys.
class QAbstractItemView;

// Once the view has its model (a new model brings a new selection).
void set_item_view_keys(QAbstractItemView* view);
