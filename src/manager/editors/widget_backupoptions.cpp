/*
 * Builds the options panel from the dump option tables: four group boxes, one check box per option
 * row placed in that row's group, and two number edits attached to the buffer and rows options.
 * The widgets are read into, and shown from, a TDumpOptionsForm. Loading text, saving text and the
 * option mask all pass through that form, so every conversion lives in the dump option functions
 * and the widgets only show its fields.
 */
#include "manager/editors/widget_backupoptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"

namespace {

// One object name per option group, in the order of kDumpOptionGroups.
constexpr const char* kGroupNames[kDumpOptionGroupCount] = {"grpbackupdata", "grpbeforebackup", "grpafterbackup",
                                                            "grpperformance"};

QLineEdit* number_edit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Wide enough for seven digits plus a small margin.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    return edit;
}

}  // namespace

TWdigetBackupOptions::TWdigetBackupOptions(QWidget* owner) : QWidget(owner)
{
    setObjectName("wdigetbackupoptions");
    auto* layout = new QVBoxLayout(this);
    // Indexed by group number, which the option rows below use to pick their group.
    std::array<QVBoxLayout*, kDumpOptionGroupCount> groups{};
    std::array<QGroupBox*, kDumpOptionGroupCount> boxes{};
    for (int g = 0; g < kDumpOptionGroupCount; ++g) {
        boxes[g] = new QGroupBox(mtext::kDumpOptionGroups[g], this);
        boxes[g]->setObjectName(kGroupNames[g]);
        groups[g] = new QVBoxLayout(boxes[g]);
        layout->addWidget(boxes[g]);
    }
    // The stretch after the groups keeps them packed at the top.
    layout->addStretch();

    for (int row = 0; row < kDumpOptionCount; ++row) {
        const int g = kDumpOptionRows[row].group;
        auto* box = new QCheckBox(mtext::kDumpOptionCaptions[row], boxes[g]);
        // Names carry the row number, so row 5 becomes ckboption5.
        box->setObjectName(QString("ckboption%1").arg(row));
        boxes_[row] = box;
        if (row == kDumpBufferRow) {
            // The buffer size follows its caption on the same line.
            buffer_ = number_edit("edtbuffer", boxes[g]);
            buffer_->setAccessibleName(mtext::kDumpOptionCaptions[row]);
            auto* unit = new QLabel(mtext::kDumpBufferUnit, boxes[g]);
            unit->setObjectName("lblbuffer");
            auto* line = new QHBoxLayout;
            line->addWidget(box);
            line->addWidget(buffer_);
            line->addWidget(unit);
            line->addStretch();
            groups[g]->addLayout(line);
        } else {
            groups[g]->addWidget(box);
        }
    }
    // The rows edit completes the caption of row 20, on the line below it.
    rows_ = number_edit("edtrows", boxes[kDumpOptionRows[kDumpRowsRow].group]);
    rows_->setAccessibleName(mtext::kDumpOptionCaptions[kDumpRowsRow]);
    auto* line = new QHBoxLayout;
    line->addSpacing(20);
    line->addWidget(rows_);
    line->addStretch();
    groups[kDumpOptionRows[kDumpRowsRow].group]->addLayout(line);

    // Starts from a default form, so a new job shows the defaults before any load.
    ShowForm(TDumpOptionsForm());
}

TDumpOptionsForm TWdigetBackupOptions::ReadForm() const
{
    TDumpOptionsForm form;
    for (int row = 0; row < kDumpOptionCount; ++row) form.checked[row] = boxes_[row]->isChecked();
    form.buffer_text = buffer_->text().toStdString();
    form.rows_text = rows_->text().toStdString();
    return form;
}

void TWdigetBackupOptions::ShowForm(const TDumpOptionsForm& form)
{
    for (int row = 0; row < kDumpOptionCount; ++row) boxes_[row]->setChecked(form.checked[row]);
    buffer_->setText(QString::fromStdString(form.buffer_text));
    rows_->setText(QString::fromStdString(form.rows_text));
}

void TWdigetBackupOptions::LoadBackupOptions(const std::string& text)
{
    // The text is applied over the form read from the widgets, not over a blank form.
    TDumpOptionsForm form = ReadForm();
    load_backup_options(text, form);
    ShowForm(form);
}

bool TWdigetBackupOptions::SaveBackupOptions(std::string& text, std::string& error) const
{
    // Reads the widgets afresh, so the result reflects every edit since the last load.
    return save_backup_options(ReadForm(), text, error);
}

void TWdigetBackupOptions::SetOptionMask(int32_t mask)
{
    TDumpOptionsForm form = ReadForm();
    // As in loading, the mask is applied to the current form, which is then shown.
    set_option_mask(form, mask);
    ShowForm(form);
}

int32_t TWdigetBackupOptions::GetOptionMask() const { return option_mask(ReadForm()); }
