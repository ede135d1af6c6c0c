#pragma once
// On Linux Qt names a list box by the item it shows ("<Default>", "Day(s)"),
// so a screen reader says the value twice and never what the box is for. With
// this installed a list box is named by its accessible name or by the label
// whose buddy it is, as every other field; its value stays its value, and the
// box keeps its list and its edit as children and opens its list on "press".
// Only a box with neither name nor label is still named by its value.

// Installs the naming for the whole application, once.
void install_combo_box_names();
