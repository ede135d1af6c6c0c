#pragma once
// A list box as a screen reader on Linux reads it, the way Qt's own combo box
// offers it there: its name is the item it shows, which the reader speaks as
// the box's value and which Qt announces anew with each choice, and what the
// box is for comes from its labels (the caption whose buddy it is, or the
// control set with set_combo_box_label). A box with typing keeps its label as
// its name: its edit, a child, carries the value. The box keeps its list and
// its edit as children and opens its list on "press". Names and values are
// given without surrounding blanks.
class QComboBox;
class QWidget;

// Installs the naming for the whole application, once.
void install_combo_box_names();

// Makes `label` (a caption or a check box that says what the box is for) one of
// the box's labels, where no caption has the box as its buddy.
void set_combo_box_label(QComboBox* box, QWidget* label);
