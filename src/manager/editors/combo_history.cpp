/*
 * Reads and writes the recent-entry lists of editable combos as text files, one entry per line.
 * combo_history_path turns a bare name into a path in the shared data folder. Loading replaces the
 * items but keeps the typed text. Saving puts a new text first and writes the whole list.
 */
#include "manager/editors/combo_history.h"

#include "platform/data_folder.h"
#include "platform/text_utils.h"

#include <QComboBox>
#include <QFile>

std::string combo_history_path(const std::string& file_name)
{
    // A name that contains a slash is taken as a path and used as given.
    if (file_name.find('/') != std::string::npos) return file_name;
    return get_shared_data_path(kDataSubPath) + file_name;
}

void save_combo_history(QComboBox* combo, const std::string& file_name)
{
    const QString text = combo->currentText();
    // MatchFixedString compares without case, so "C:/Backup" counts as already listed when
    // "c:/backup" is.
    if (text.trimmed().isEmpty() || combo->findText(text, Qt::MatchFixedString) >= 0) return;
    combo->insertItem(0, text);
    QByteArray data;
    // Each item, the new one first, is written as UTF-8 with CR LF after it, the last line
    // included.
    for (int i = 0; i < combo->count(); ++i) data += combo->itemText(i).toUtf8() + "\r\n";
    QFile file(QString::fromStdString(combo_history_path(file_name)));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(data);
}

void load_combo_history(QComboBox* combo, const std::string& file_name)
{
    QFile file(QString::fromStdString(combo_history_path(file_name)));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QString text = combo->currentText();
    // The combo's text is saved before clear and put back after, so loading does not wipe what the
    // user has typed.
    combo->clear();
    for (const std::string& line : split_lines(file.readAll().toStdString()))
        combo->addItem(QString::fromStdString(line));
    combo->setEditText(text);
}
