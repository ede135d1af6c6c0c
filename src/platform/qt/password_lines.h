#pragma once
// Candidate passwords, one a line, every line masked: a password on the screen in
// clear is read over the user's shoulder. The last line is always empty to type the
// next password into; Enter moves on to the next line.
#include <QScrollArea>
#include <QString>

#include <string>
#include <vector>

class QLineEdit;
class QVBoxLayout;

class TPasswordLines : public QScrollArea {
public:
    explicit TPasswordLines(QWidget* parent = nullptr);

    // The lines that hold a password, in order.
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
    // The line edits, the empty last one included (object names "pwdline0", ...).
    const std::vector<QLineEdit*>& LineEdits() const { return edits_; }
    // What assistive tools call each line: the caption the window shows above them.
    void SetLineName(const QString& name);

private:
    QLineEdit* add_line(const QString& text);
    void next_line(QLineEdit* edit);

    QWidget* box_;
    QVBoxLayout* layout_;
    std::vector<QLineEdit*> edits_;
    QString line_name_;
};
