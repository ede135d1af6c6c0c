#pragma once
// Tab enters a group of radio buttons at its ticked choice, as on any desktop;
// the arrows then move between the choices. Left to itself Qt makes the first
// button of the group its stop, or the one last focused, whatever is ticked.
class QWidget;

// For every radio button below `root`, now and whenever the tick moves.
void tab_to_ticked(QWidget* root);
