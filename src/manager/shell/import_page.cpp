/*
 * Builds the import page, where backup files are picked from disk, listed with what their names
 * tell, ticked, corrected one by one and recorded for restore. Each row is a TBackupItem that owns
 * its TBackupInfo record and redraws its columns from that record. Picking a server starts a
 * database read in the background; a request counter drops stale answers, and a count of reads
 * still running keeps the import button off. Import checks the ticked records against the chosen
 * target, then imports them one at a time. fimportbackup points at the first page built, until
 * that page is destroyed.
 */
#include "manager/shell/import_page.h"

#include "manager/base/manager_texts.h"
#include "manager/base/server_names.h"
#include "manager/base/server_tree_reader.h"
#include "manager/editors/hotlink_label.h"
#include "manager/shell/change_backup_info.h"
#include "manager/shell/view_columns.h"
#include "platform/qt/background_call.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tfimportbackup* fimportbackup = nullptr;

namespace {

// The column order must match mtext::kImportColumns and the eight widths passed to set_columns.
enum TImportColumn { kColBackup, kColLevel, kColServer, kColDatabase, kColTable, kColSize, kColInCatalog, kColMessage };

const QColor kErrorColor(0xFF, 0x00, 0x00);

THotlinkLabel* make_link(QWidget* parent, const char* name, const char* text, const char* hint)
{
    auto* link = new THotlinkLabel(text, parent);
    link->setObjectName(name);
    link->setToolTip(hint);
    link->setStatusTip(hint);
    return link;
}

// The group's combo boxes in the window colour while usable, light grey otherwise.
void paint_combo(QComboBox* combo, bool usable)
{
    QPalette palette = combo->palette();
    // The enabled colour is taken from the application palette, not from the combo's own palette.
    // Re-enabling the combo therefore brings back the default colour rather than the grey it was
    // given.
    palette.setColor(QPalette::Base, usable ? QApplication::palette().color(QPalette::Base) : QColor(0xC0, 0xC0, 0xC0));
    combo->setPalette(palette);
}

}  // namespace

TBackupItem::TBackupItem(const TBackupInfo& record) : info(record)
{
    // The checkbox sits in the file-name column, and every row starts unticked.
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setCheckState(kColBackup, Qt::Unchecked);
    ShowInfo();
}

void TBackupItem::ShowInfo()
{
    setText(kColBackup, QString::fromStdString(info.file_name));
    setText(kColLevel, QString::fromStdString(backup_level_text(info.level)));
    setText(kColServer, QString::fromStdString(info.server));
    setText(kColDatabase, QString::fromStdString(info.database));
    setText(kColTable, QString::fromStdString(info.table));
    setText(kColSize, QString::number(info.size));
    setText(kColInCatalog, info.catalog_id > 0 ? mtext::kYes : mtext::kNo);
    setText(kColMessage, QString::fromStdString(info.message));
    // The loop covers all eight columns. Clearing the foreground role on a record with no
    // name-check error puts back the default colour after a correction has fixed the name.
    for (int c = 0; c <= kColMessage; ++c) {
        if (info.name_check != 0)
            setForeground(c, kErrorColor);
        else
            setData(c, Qt::ForegroundRole, QVariant());
    }
}

// The controls below the links join the page through its layout, in the order
// they show, so that Tab goes as the page reads: the links above the list first.
Tfimportbackup::Tfimportbackup(QWidget* parent)
    : TManagerPage(parent),
      lvbackup_(new QTreeWidget),
      lbdirtitle_(new QLabel(mtext::kImportDirectory)),
      lbdir_(new QLabel(mtext::kImportNoSelection)),
      rbori_(new QRadioButton(mtext::kImportOriginal)),
      rbnew_(new QRadioButton(mtext::kImportSpecified)),
      gbnew_(new QGroupBox),
      cmbserver_(new QComboBox(gbnew_)),
      cmbdatabase_(new QComboBox(gbnew_)),
      btnimport_(new QPushButton(mtext::kImportButton))
{
    // Only the first page registers itself. A second page leaves the global pointing at the first.
    if (!fimportbackup) fimportbackup = this;
    setObjectName("fimportbackup");

    // Texts that wrap and rows that stack keep the page narrow enough for an
    // 800-pixel window.
    auto* top = new QHBoxLayout;
    auto* step1 = new QLabel(mtext::kImportStep1, this);
    step1->setObjectName("lbstep1");
    step1->setWordWrap(true);
    top->addWidget(step1, 1);
    THotlinkLabel* links[] = {
        make_link(this, "lnkadd", mtext::kImportAdd, mtext::kImportAddHint),
        make_link(this, "lnkremove", mtext::kImportRemove, mtext::kImportRemoveHint),
        make_link(this, "lnktoggle", mtext::kImportToggle, mtext::kImportToggleHint),
        make_link(this, "lnkcorrect", mtext::kImportCorrect, mtext::kImportCorrectHint),
    };
    for (THotlinkLabel* link : links) top->addWidget(link);
    // The order of links[] decides which handler each link runs: add, remove, toggle, correct.
    connect(links[0], &THotlinkLabel::clicked, this, &Tfimportbackup::AddBackups);
    connect(links[1], &THotlinkLabel::clicked, this, &Tfimportbackup::RemoveTicked);
    connect(links[2], &THotlinkLabel::clicked, this, &Tfimportbackup::ToggleAll);
    connect(links[3], &THotlinkLabel::clicked, this, &Tfimportbackup::CorrectSelected);

    lvbackup_->setObjectName("lvbackup");
    // A list finds no name in a label: it takes the text of the step above it.
    lvbackup_->setAccessibleName(mtext::kImportStep1);
    lvbackup_->setRootIsDecorated(false);
    lvbackup_->setUniformRowHeights(true);
    lvbackup_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvbackup_->setSelectionBehavior(QAbstractItemView::SelectRows);
    set_item_view_keys(lvbackup_);
    QStringList columns;
    for (const char* column : mtext::kImportColumns) columns << column;
    set_columns(lvbackup_, columns, {350, 80, 100, 100, 100, 100, 100, 100});
    connect(lvbackup_, &QTreeWidget::itemSelectionChanged, this, &Tfimportbackup::ItemClick);
    // Qt drops the item and column arguments of the double-click, so it reaches the same handler
    // as the correct link.
    connect(lvbackup_, &QTreeWidget::itemDoubleClicked, this, &Tfimportbackup::CorrectSelected);

    lbdirtitle_->setObjectName("lbdirtitle");
    lbdir_->setObjectName("lbdir");
    lbdir_->setTextFormat(Qt::PlainText);
    lbdir_->setWordWrap(true);
    // A long folder takes what room there is; it never widens the window.
    lbdir_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* dir_row = new QHBoxLayout;
    dir_row->addWidget(lbdirtitle_);
    dir_row->addWidget(lbdir_, 1);

    auto* step2 = new QLabel(mtext::kImportStep2, this);
    step2->setObjectName("lbstep2");
    rbori_->setObjectName("rbori");
    rbnew_->setObjectName("rbnew");
    rbori_->setChecked(true);
    connect(rbori_, &QRadioButton::toggled, this, &Tfimportbackup::TargetChanged);
    step2->setWordWrap(true);
    auto* choice_row = new QHBoxLayout;
    choice_row->addWidget(rbori_);
    choice_row->addWidget(rbnew_);
    choice_row->addStretch(1);

    gbnew_->setObjectName("gbnew");
    cmbserver_->setObjectName("cmbserver");
    cmbdatabase_->setObjectName("cmbdatabase");
    cmbdatabase_->setEditable(true);
    // Typed names are never added to the list. Target() relies on this to tell a picked database
    // from a typed one.
    cmbdatabase_->setInsertPolicy(QComboBox::NoInsert);
    cmbserver_->setPlaceholderText(mtext::kPleaseSelect);
    cmbserver_->setMinimumWidth(200);
    cmbdatabase_->setMinimumWidth(280);
    std::vector<std::string> names;
    if (load_server_names(names))
        for (const std::string& name : names) cmbserver_->addItem(QString::fromStdString(name));
    // No server is chosen at first, so the placeholder shows. activated fires only on the user's
    // choice, so filling the box here starts no database read.
    cmbserver_->setCurrentIndex(-1);
    connect(cmbserver_, &QComboBox::activated, this,
            [this](int index) { LoadTargetDatabases(cmbserver_->itemText(index).toStdString()); });
    auto* group_layout = new QGridLayout(gbnew_);
    auto* server_label = new QLabel(mtext::kImportServer, gbnew_);
    server_label->setBuddy(cmbserver_);
    auto* database_label = new QLabel(mtext::kImportDatabase, gbnew_);
    database_label->setBuddy(cmbdatabase_);
    group_layout->addWidget(server_label, 0, 0);
    group_layout->addWidget(cmbserver_, 0, 1);
    group_layout->addWidget(database_label, 1, 0);
    group_layout->addWidget(cmbdatabase_, 1, 1);
    group_layout->setColumnStretch(2, 1);
    auto* note = new QLabel(mtext::kImportKeepNote, gbnew_);
    note->setObjectName("lbnote");
    note->setWordWrap(true);
    group_layout->addWidget(note, 2, 1, 1, 2);

    btnimport_->setObjectName("btnimport");
    btnimport_->setToolTip(mtext::kImportButtonHint);
    btnimport_->setStatusTip(mtext::kImportButtonHint);
    connect(btnimport_, &QPushButton::clicked, this, &Tfimportbackup::Import);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnimport_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvbackup_, 1);
    layout->addLayout(dir_row);
    layout->addWidget(step2);
    layout->addLayout(choice_row);
    layout->addWidget(gbnew_);
    layout->addLayout(bottom);
    // rbori_ was checked before its toggled signal was connected. This call therefore sets the
    // starting state: the group is disabled and both combos are grey.
    TargetChanged();
}

Tfimportbackup::~Tfimportbackup()
{
    if (fimportbackup == this) fimportbackup = nullptr;
}

QString Tfimportbackup::PageTitle() const { return mtext::kPageTitles[kImportBackupPage]; }

void Tfimportbackup::AttachToolbar(TToolbarSlots&) {}

// Only AddBackupFile adds rows, so every top-level item is a TBackupItem and the cast holds.
TBackupItem* Tfimportbackup::Item(int row) const { return static_cast<TBackupItem*>(lvbackup_->topLevelItem(row)); }

int Tfimportbackup::ItemCount() const { return lvbackup_->topLevelItemCount(); }

std::vector<TBackupItem*> Tfimportbackup::TickedItems() const
{
    std::vector<TBackupItem*> ticked;
    for (int i = 0; i < ItemCount(); ++i)
        if (Item(i)->checkState(kColBackup) == Qt::Checked) ticked.push_back(Item(i));
    return ticked;
}

void Tfimportbackup::AddBackups()
{
    for (const QString& path : choose_open_files(this, {})) {
        // Events are processed between files, so the window keeps repainting while each file's
        // record is built.
        QCoreApplication::processEvents();
        AddBackupFile(path.toStdString());
    }
}

void Tfimportbackup::AddBackupFile(const std::string& path)
{
    lvbackup_->addTopLevelItem(new TBackupItem(make_backup_info(path)));
}

void Tfimportbackup::ItemClick()
{
    const QList<QTreeWidgetItem*> selected = lvbackup_->selectedItems();
    if (selected.isEmpty()) return;
    // With several rows selected, only the first one feeds the labels.
    const TBackupInfo& info = static_cast<TBackupItem*>(selected.first())->info;
    const bool error = info.name_check != 0;
    lbdirtitle_->setText(error ? mtext::kImportError : mtext::kImportDirectory);
    lbdir_->setText(QString::fromStdString(error ? info.message : info.folder));
    QPalette palette = lbdir_->palette();
    // One palette is used for both labels. On an error, the title and the message turn red
    // together.
    palette.setColor(QPalette::WindowText, error ? kErrorColor : QColor(Qt::black));
    lbdirtitle_->setPalette(palette);
    lbdir_->setPalette(palette);
}

void Tfimportbackup::ToggleAll()
{
    // Each row is flipped on its own, not all set one way. For example, ticked, unticked, ticked
    // becomes unticked, ticked, unticked.
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->setCheckState(kColBackup,
                               Item(i)->checkState(kColBackup) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void Tfimportbackup::RemoveTicked()
{
    const std::vector<TBackupItem*> ticked = TickedItems();
    if (ticked.empty()) {
        show_message(mtext::kTickFileToRemove, this);
        return;
    }
    if (ask_question(this, mtext::kRemoveFilesQuestion) != DialogButton::Yes) return;
    // The pointers were gathered before any deletion. Deleting a QTreeWidgetItem takes it out of
    // the tree, so the walk is not disturbed.
    for (auto it = ticked.rbegin(); it != ticked.rend(); ++it) delete *it;
}

void Tfimportbackup::CorrectSelected()
{
    const QList<QTreeWidgetItem*> selected = lvbackup_->selectedItems();
    if (selected.isEmpty()) {
        show_message(mtext::kClickBackupFirst, this);
        return;
    }
    auto* item = static_cast<TBackupItem*>(selected.first());
    // The row is redrawn only when the correction is accepted. ItemClick then refreshes the folder
    // or error labels from the changed record.
    if (correct_backup_info(this, item->info)) {
        item->ShowInfo();
        ItemClick();
    }
}

void Tfimportbackup::TargetChanged()
{
    const bool usable = rbnew_->isChecked();
    gbnew_->setEnabled(usable);
    paint_combo(cmbserver_, usable);
    paint_combo(cmbdatabase_, usable);
}

void Tfimportbackup::LoadTargetDatabases(const std::string& server)
{
    MYSQL_CONNECT_PARAM param;
    // With an unknown server, nothing happens and the database box keeps its old list.
    if (!find_server_param(server, param)) return;
    // Example: pick server A (request 1), then server B (request 2), and loading_ is 2. When A
    // answers, loading_ drops to 1 and the answer is dropped, since 1 is not request_. When B
    // answers, loading_ drops to 0, the button comes back on and B's names fill the box.
    const int request = ++request_;
    ++loading_;
    btnimport_->setEnabled(false);
    // A page gone by the time the server answers never hears of it.
    run_in_background<TDatabaseListing>(
        this, [param] { return read_database_list(param); },
        [this, request](const TDatabaseListing& listing) {
            if (--loading_ == 0) btnimport_->setEnabled(true);
            if (request == request_) DatabasesRead(request, listing.names, listing.message);
        },
        [](const std::string& error) {
            // A failure becomes a listing with no names, with the error as its message.
            return TDatabaseListing{false, {}, error};
        });
}

void Tfimportbackup::DatabasesRead(int, const std::vector<std::string>& names, const std::string& message)
{
    cmbdatabase_->clear();
    for (const std::string& name : names) cmbdatabase_->addItem(QString::fromStdString(name));
    // No entry stays chosen after the reload. On a read error the message is shown and the edit
    // text stays empty; otherwise the edit box holds a prompt that Target() will not take as a
    // picked database.
    cmbdatabase_->setCurrentIndex(-1);
    if (!message.empty()) {
        show_message(QString::fromStdString(message), this);
        return;
    }
    cmbdatabase_->setEditText(mtext::kEnterDatabase);
}

TImportTarget Tfimportbackup::Target() const
{
    TImportTarget target;
    target.new_target = rbnew_->isChecked();
    // The server is empty while no entry has been chosen, even though the placeholder is showing.
    target.server = cmbserver_->currentIndex() >= 0 ? cmbserver_->currentText().toStdString() : std::string();
    const int index = cmbdatabase_->currentIndex();
    target.database_text = cmbdatabase_->currentText().toStdString();
    // A name counts as picked only if the edit text still equals the current entry. For example,
    // picking "sales" and then typing "sales2" gives database_selected false, with "sales2" as the
    // text.
    target.database_selected = index >= 0 && cmbdatabase_->currentText() == cmbdatabase_->itemText(index);
    return target;
}

bool Tfimportbackup::ValidateImport()
{
    std::vector<const TBackupInfo*> ticked;
    for (TBackupItem* item : TickedItems()) ticked.push_back(&item->info);
    const TImportCheck check = check_import(ticked, Target());
    // An empty message means the import may go ahead. Otherwise the message is shown, and focus
    // goes to the control that check_import names.
    if (check.message.empty()) return true;
    show_message(QString::fromStdString(check.message), this);
    switch (check.focus) {
    case TImportFocus::List: lvbackup_->setFocus(); break;
    case TImportFocus::Server: cmbserver_->setFocus(); break;
    case TImportFocus::Database: cmbdatabase_->setFocus(); break;
    case TImportFocus::None: break;
    }
    return false;
}

void Tfimportbackup::Import()
{
    if (!ValidateImport()) return;
    // The target is read once and used for every ticked file.
    const TImportTarget target = Target();
    for (TBackupItem* item : TickedItems()) {
        const int id = import_backup(item->info, target);
        // An id of 0 stops the run at that file. Files imported before it keep their Yes and
        // Imported marks, and "done" is not shown.
        if (id == 0) {
            show_message(QString(mtext::kImportFailed) + QString::fromStdString(item->info.full_name()), this);
            return;
        }
        // Storing the id lets a later ShowInfo show the file as in the catalog.
        item->info.catalog_id = id;
        item->setText(kColInCatalog, mtext::kYes);
        item->setText(kColMessage, mtext::kImported);
    }
    show_message(mtext::kDone, this);
}
