/*
 * Builds the backup format group: five radio buttons that share one parent, so checking one
 * unchecks the rest. The layout decides the row order and whether notes are shown. Button maps a
 * format to its button, and Format and SetFormat read and set the choice through it.
 */
#include "manager/editors/backup_format_group.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <vector>

#include "manager/base/job_backup_path.h"
#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"

namespace {

struct TFormatButton {
    QRadioButton** button;
    const char* caption;
    const char* name;
    const char* note;
    const char* note_name;
};

}  // namespace

TBackupFormatGroup::TBackupFormatGroup(TLayout layout, QWidget* parent) : QGroupBox(mtext::kBackupFormatGroup, parent)
{
    setObjectName("gbbackupformat");
    // The Set button has no note in either layout.
    const TFormatButton bak{&rbbackupformat1_, mtext::kFormatBak, "rbbackupformat1", nullptr, nullptr};
    const TFormatButton sql{&rbbackupformat2_, mtext::kFormatSql, "rbbackupformat2", mtext::kFormatSqlNote,
                            "lblbackupformat2"};
    const TFormatButton gz{&rbbackupformat3_, mtext::kFormatGz, "rbbackupformat3", mtext::kFormatGzNote,
                           "lblbackupformat3"};
    const TFormatButton sevenzip{&rb7z_, mtext::kFormat7z, "rb7z", mtext::kFormat7zNote, "lbl7z"};
    const TFormatButton zip{&rbzip_, mtext::kFormatZip, "rbzip", mtext::kFormatZipNote, "lblzip"};
    // Only the order of the rows differs between layouts; every layout creates all five buttons.
    const std::vector<TFormatButton> rows = layout == kWithNotes ? std::vector{sevenzip, zip, sql, gz, bak}
                                                                 : std::vector{bak, sql, gz, sevenzip, zip};

    auto* grid = new QGridLayout(this);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const TFormatButton& b = rows[row];
        *b.button = named(new QRadioButton(b.caption), b.name);
        grid->addWidget(*b.button, row, 0);
        // Notes are added only in the notes layout, and only for buttons that have one.
        if (layout == kWithNotes && b.note) grid->addWidget(make_note(b.note, b.note_name), row, 1);
    }
    grid->setColumnStretch(1, 1);
    // The Set button is hidden in both layouts, but it still exists, so Button(Set) returns a real
    // widget.
    rbbackupformat1_->hide();
    // 7z is checked for a new job.
    rb7z_->setChecked(true);
}

QRadioButton* TBackupFormatGroup::Button(TBackupFormat format) const
{
    switch (format) {
    case TBackupFormat::Set: return rbbackupformat1_;
    case TBackupFormat::Plain: return rbbackupformat2_;
    case TBackupFormat::Gzip: return rbbackupformat3_;
    case TBackupFormat::SevenZip: return rb7z_;
    case TBackupFormat::Zip: return rbzip_;
    }
    // Reached only for a value outside the five cases.
    unknown_backup_format(format);
}

TBackupFormat TBackupFormatGroup::Format() const
{
    // Set is never tested. A checked Set button, or no checked button at all, reads back as
    // SevenZip.
    for (TBackupFormat format : {TBackupFormat::Plain, TBackupFormat::Gzip, TBackupFormat::Zip})
        if (Button(format)->isChecked()) return format;
    return TBackupFormat::SevenZip;
}

// The stored format is first mapped by offered_backup_format. Checking the mapped button unchecks
// the others, because they share a parent.
void TBackupFormatGroup::SetFormat(TBackupFormat format) { Button(offered_backup_format(format))->setChecked(true); }
