#pragma once
// Stand-ins for the about box and the update check until they exist; the
// main window's menu calls these two.
class QWidget;

void about_box_stub(QWidget* parent);
// `forced`: asked for by the user (the menu), not the check at start-up.
void update_check_stub(QWidget* parent, bool forced);
