// The controls of the backup job editor's eight tabs and of its button row, in
// the order, with the captions and defaults, that the user knows.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/backup_editor.h"
#include "manager/editors/backup_format_group.h"
#include "manager/editors/backup_path_edit.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/selection_area.h"
#include "manager/editors/widget_backupoptions.h"
#include "manager/editors/widget_mysqldbs.h"
#include "manager/editors/widget_namerule.h"

namespace {

// A radio button with its note beside it, in one row of `layout`.
QRadioButton* radio_row(QGridLayout* layout, int row, const char* caption, const char* name, const char* text,
                        const char* note_name)
{
    // The note is added only when text is given, so a row without one leaves column 1 empty.
    auto* button = named(new QRadioButton(caption), name);
    layout->addWidget(button, row, 0);
    if (text) layout->addWidget(make_note(text, note_name), row, 1);
    return button;
}

}  // namespace

QWidget* Tfbackupedit::BuildGeneralTab()
{
    auto* tab = named(new QWidget, "tsgeneral");
    auto* form = new QFormLayout;
    // A new job starts with the default name. LoadJob overwrites it for an existing job.
    edtjobname_ = named(new QLineEdit(mtext::kDefaultBackupJobName), "edtjobname");
    edtdesc_ = make_memo("edtdesc");
    edtdesc_->setMinimumHeight(90);
    form->addRow(mtext::kJobNameLabel, edtjobname_);
    form->addRow(mtext::kDescriptionLabel, edtdesc_);
    // Placed by the layout, so that Tab reaches it after the name and description.
    namerule_ = new TWidgetNameRule(nullptr);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(namerule_);
    layout->addStretch();
    return tab;
}

QWidget* Tfbackupedit::BuildDatabasesTab()
{
    auto* tab = named(new QWidget, "tsdb");
    auto* top = new QGridLayout;
    cmbserver_ = named(new QComboBox, "cmbserver");
    // The placeholder shows while no server is chosen, which is the state LoadServerCombo leaves.
    cmbserver_->setPlaceholderText(mtext::kPleaseSelectServer);
    cmbserver_->setMinimumContentsLength(24);
    auto* button1 = named(new QPushButton(mtext::kAddEditServer), "Button1");
    // Two items with item 0 as the default. The chosen index is saved as isexclude.
    cmbselection_ = make_list_combo("cmbselection", {mtext::kDbSelectionItems[0], mtext::kDbSelectionItems[1]}, 0);
    // The caption is tied to the combo that follows it in the same row.
    top->addWidget(make_caption(nullptr, mtext::kMySqlServerLabel, cmbserver_), 0, 0);
    top->addWidget(cmbserver_, 0, 1);
    top->addWidget(button1, 0, 2);
    top->addWidget(make_caption(nullptr, mtext::kDbSelectionLabel, cmbselection_), 1, 0);
    top->addWidget(cmbselection_, 1, 1, 1, 2);
    top->setColumnStretch(1, 1);

    const QStyle* style = QApplication::style();
    // The tree receives three standard style icons in this order, taken from the application style
    // so they follow the platform theme.
    databases_ = new TWidgetMySQLDB(
        tab, {style->standardIcon(QStyle::SP_ComputerIcon), style->standardIcon(QStyle::SP_DriveHDIcon),
              style->standardIcon(QStyle::SP_FileIcon)});
    // The selection area holds both the database tree and the filter note with its default
    // filters. It switches between them by the tree and filter captions.
    selection_ = new TSelectionArea(databases_, make_note(mtext::kFilterHeader, "lblfilter"), mtext::kDefaultFilters,
                                    mtext::kSelectByTree, mtext::kSelectByFilter, this);

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    // A stretch factor of 1 gives the selection area all of the tab's spare height.
    layout->addWidget(selection_->Area(), 1);
    // The area's own button row is moved into the tab, under the area.
    layout->addLayout(selection_->TakeButtonRow());

    connect(button1, &QPushButton::clicked, this, &Tfbackupedit::Button1Click);
    // activated fires only for a user choice. The setCurrentIndex calls in LoadServerCombo and
    // SelectServerByName therefore never run this handler, and SelectServerByName loads the
    // databases itself.
    connect(cmbserver_, &QComboBox::activated, this, &Tfbackupedit::cmbserverCloseUp);
    return tab;
}

QWidget* Tfbackupedit::BuildBackupSettingsTab()
{
    auto* tab = named(new QWidget, "TabSheet3");
    path_ = new TBackupPathEdit(mtext::kSaveBackupTo);
    // Three backup types, with the third (index 2) chosen for a new job.
    cmbbackuptype_ = make_list_combo("cmbbackuptype",
                                     {mtext::kBackupTypes[0], mtext::kBackupTypes[1], mtext::kBackupTypes[2]}, 2);
    cmbcharset_ = make_typing_combo("cmbcharset");
    // The default charset comes first and is selected. The combo is editable, so ShowForm can show
    // a stored charset that is not in the list.
    cmbcharset_->addItem(mtext::kDefaultCharset);
    for (const std::string& item : backup_charset_items()) cmbcharset_->addItem(QString::fromStdString(item));
    cmbcharset_->setCurrentIndex(0);
    auto* form = new QFormLayout;
    form->addRow(mtext::kSaveBackupTo, path_);
    form->addRow(mtext::kBackupTypeLabel, cmbbackuptype_);
    form->addRow(mtext::kCharsetLabel, cmbcharset_);

    auto* output = named(new QGroupBox(mtext::kOutputGroup), "gboutput");
    auto* output_layout = new QGridLayout(output);
    // The first row is the button that ReadForm saves as output type 0; any other choice saves as
    // 1.
    rboutput1_ = radio_row(output_layout, 0, mtext::kOutputSql, "rboutput1", mtext::kOutputSqlNote, "lbloutput1");
    rboutput2_ = radio_row(output_layout, 1, mtext::kOutputXml, "rboutput2", mtext::kOutputXmlNote, "lbloutput2");
    output_layout->setColumnStretch(1, 1);
    // SQL output is checked for a new job.
    rboutput1_->setChecked(true);

    // The notes layout lists the formats 7z first and shows a note beside each format that has
    // one.
    formats_ = new TBackupFormatGroup(TBackupFormatGroup::kWithNotes);

    ckbtablelevel_ = named(new QCheckBox(mtext::kTableLevel), "ckbtablelevel");
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(output);
    layout->addWidget(formats_);
    layout->addWidget(ckbtablelevel_);
    layout->addStretch();
    return tab;
}

QWidget* Tfbackupedit::BuildAdvancedTab()
{
    auto* tab = named(new QWidget, "tsbackupoptions");
    // The options widget sits inside a scroll area, so its full height stays reachable on a small
    // tab.
    options_ = new TWdigetBackupOptions(tab);
    QScrollArea* scoptions = make_scroller(options_, "scoptions");
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(scoptions);
    return tab;
}

QWidget* Tfbackupedit::BuildScheduleNotes()
{
    auto* notes = new QWidget;
    auto* layout = new QVBoxLayout(notes);
    // Zero margins line the two notes up with the other controls of the schedule tab they are
    // placed on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(make_note(mtext::kScheduleNotes[0], "lblschedulenote1"));
    layout->addWidget(make_note(mtext::kScheduleNotes[1], "lblschedulenote2"));
    return notes;
}
