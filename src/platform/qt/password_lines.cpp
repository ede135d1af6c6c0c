/*
 * A scroll area holding a column of masked line edits above a trailing stretch, with edits_ in the
 * same order as the layout. Enter in a filled last line first appends an empty line, then Enter in
 * any line moves the focus to the one below it. Lines skips the empty lines, and SetLines rebuilds
 * the column from scratch.
 */
#include "platform/qt/password_lines.h"

#include <QLineEdit>
#include <QVBoxLayout>

TPasswordLines::TPasswordLines(QWidget* parent) : QScrollArea(parent), box_(new QWidget), layout_(new QVBoxLayout(box_))
{
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(2);
    // The stretch stays the last item, so the lines pack at the top.
    layout_->addStretch();
    setWidget(box_);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The lines take the focus; the area scrolls to the one that has it.
    setFocusPolicy(Qt::NoFocus);
    add_line({});
}

void TPasswordLines::SetLineName(const QString& name)
{
    line_name_ = name.trimmed();
    for (QLineEdit* edit : edits_) edit->setAccessibleName(line_name_);
}

QLineEdit* TPasswordLines::add_line(const QString& text)
{
    auto* edit = new QLineEdit(text, box_);
    edit->setEchoMode(QLineEdit::Password);
    // Numbered by position at creation: after SetLines the names start again at pwdline0.
    edit->setObjectName(QStringLiteral("pwdline%1").arg(edits_.size()));
    edit->setAccessibleName(line_name_);
    // count() - 1 is the index of the stretch, so each new line goes just above it.
    layout_->insertWidget(layout_->count() - 1, edit);
    edits_.push_back(edit);
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] { next_line(edit); });
    return edit;
}

void TPasswordLines::next_line(QLineEdit* edit)
{
    // Enter in an empty last line adds nothing, and the loop below then finds no next line, so the
    // focus stays.
    if (edit == edits_.back() && !edit->text().isEmpty()) add_line({});
    for (size_t i = 0; i + 1 < edits_.size(); ++i)
        if (edits_[i] == edit) {
            edits_[i + 1]->setFocus();
            ensureWidgetVisible(edits_[i + 1]);
        }
}

std::vector<std::string> TPasswordLines::Lines() const
{
    std::vector<std::string> lines;
    for (const QLineEdit* edit : edits_)
        if (!edit->text().isEmpty()) lines.push_back(edit->text().toStdString());
    return lines;
}

void TPasswordLines::SetLines(const std::vector<std::string>& lines)
{
    // Deleting an edit also takes it out of the layout; the stretch remains.
    for (QLineEdit* edit : edits_) delete edit;
    edits_.clear();
    for (const std::string& line : lines)
        if (!line.empty()) add_line(QString::fromStdString(line));
    // Even for an empty list, one empty line is left to type into.
    add_line({});
}
