#pragma once
// The recent-entry lists of the job editors' combo boxes ("emailto.txt",
// "emailcc.txt"): one entry a line, newest first, CR LF line ends. A bare file
// name lies in the data folder, beside "dirs.txt", whatever the current folder.
#include <string>

class QComboBox;

// Nothing for a text of blanks or a text already listed (without case);
// otherwise the text becomes the first item and the whole list is written.
void save_combo_history(QComboBox* combo, const std::string& file_name);
// When the file exists, its lines replace the items; the typed text stays.
void load_combo_history(QComboBox* combo, const std::string& file_name);
// Where a history file of that name lies.
std::string combo_history_path(const std::string& file_name);
