#pragma once
// A message box's text, shown so that a run with nowhere to wrap (a
// 256-character name, a deep path) breaks where its line ends. A plain label
// lets such a run go past its edge, where it is cut off. The text stays as
// given: what is selected and copied, or read out, is what the program said.
#include <QTextEdit>

class QMessageBox;

class TMessageText : public QTextEdit {
public:
    explicit TMessageText(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// True when the text holds a run too long to show unbroken in a message box.
bool has_unbroken_run(const QString& text);

// Shows the box's text in a TMessageText in place of the box's own label,
// which keeps the text but is hidden.
void show_text_wrapping_anywhere(QMessageBox& box);

// Ctrl+C (the platform's Copy keys) copies the box's text as given, wherever the
// focus is in the box; a part of the text selected with the mouse copies itself.
void copy_text_by_keys(QMessageBox& box);
