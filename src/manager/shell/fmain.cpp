/*
 * Builds and runs the manager's main window. The constructor registers the first instance in the
 * global fmain, migrates config files, builds the layout and menus and loads the view settings,
 * then sets the title, size and clock. ShowPage makes each page on first use through
 * make_manager_page and adds it to the stacked area, then clears the toolbar slots and lets the
 * page attach its own commands. The status bar's three panels hold the hint fed by StatusTip
 * events, the page title, and a clock updated each second. The first show opens the backup page.
 */
#include "manager/shell/fmain.h"

#include "manager/base/config_migration.h"
#include "manager/base/manager_helpers.h"
#include "manager/base/manager_texts.h"
#include "manager/base/page_table.h"
#include "manager/base/server_names.h"
#include "manager/editors/dialog_controls.h"
#include "manager/shell/manager_pages.h"
#include "manager/shell/nav_bar.h"
#include "manager/shell/ribbon_toolbar.h"
#include "platform/program_path.h"
#include "platform/qt/button_return_keys.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/main_window_role.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Tfmain* fmain = nullptr;

Tfmain::Tfmain(QWidget* parent) : QWidget(parent)
{
    // Only the first window becomes fmain; later ones leave it as it is.
    if (!fmain) fmain = this;
    setObjectName("fmain");
    MigrateConfigFiles();
    offer_as_main_window(this);
    // build must come first: it creates skin_menu_, disable_skin_ and the View actions that
    // BuildSkinMenu and LoadViewSettings use.
    build();  // records the tool button and divider slots
    BuildSkinMenu();
    LoadViewSettings();

    // An empty hint puts the ready text in panel 0.
    ShowHint({});
    // Only the name: a display name would be appended to every window's title on X11.
    QApplication::setApplicationName(mtext::kAppTitle);
    const QString caption = QString("%1 ( v%2 )")
                                .arg(mtext::kAppTitle)
                                .arg(QString::fromStdString(get_short_version_text(program_file_path())));
    setWindowTitle(caption);
    child_title_->setText(caption);
    // With its frame, as the editors do: on a screen of 800 x 600 the status bar
    // would otherwise be below the screen's edge.
    resize_within_screen(this, QSize(800, 600));
    // Fills the clock at once rather than a second later at the first tick.
    UpdateClock();
}

Tfmain::~Tfmain()
{
    SaveViewSettings();
    if (fmain == this) fmain = nullptr;
}

void Tfmain::MigrateConfigFiles() { migrate_config_files(program_folder()); }

void Tfmain::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_title_bar());

    pctoolbar_ = new TRibbonToolbar(this);
    pctoolbar_->on_help = [this](TRibbonToolbar::HelpCommand command) { RunHelpCommand(command); };
    layout->addWidget(pctoolbar_);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    fbnav_ = new TNavBar(this);
    fbnav_->setMinimumWidth(170);
    fbnav_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    fbnav_->on_link = [this](int page) { ShowPage(page); };
    plmain_ = new QStackedWidget(this);
    plmain_->setObjectName("plmain");
    body->addWidget(fbnav_);
    body->addWidget(plmain_, 1);
    layout->addLayout(body, 1);

    sb_ = new QStatusBar(this);
    sb_->setObjectName("sb");
    // Minimum widths of the hint, page title and clock panels; only the clock panel stretches.
    const int widths[3] = {250, 200, 50};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(sb_);
        panels_[i]->setObjectName(QString("sbpanel%1").arg(i));
        panels_[i]->setMinimumWidth(widths[i]);
        sb_->addWidget(panels_[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(sb_);

    timetimer_ = new QTimer(this);
    timetimer_->setObjectName("timetimer");
    timetimer_->setInterval(1000);
    connect(timetimer_, &QTimer::timeout, this, &Tfmain::UpdateClock);
    timetimer_->start();
    skintimer_ = new QTimer(this);
    skintimer_->setObjectName("skintimer");
    skintimer_->setInterval(1000);
    // Single-shot and started by ChooseSkin: a second after a skin is chosen, a minimized window
    // is shown normally again.
    skintimer_->setSingleShot(true);
    connect(skintimer_, &QTimer::timeout, this, [this] {
        if (isMinimized()) showNormal();
    });
}

QWidget* Tfmain::build_title_bar()
{
    auto* tb = new QWidget(this);
    tb->setObjectName("tb");
    auto* row = new QHBoxLayout(tb);
    row->setContentsMargins(4, 2, 4, 2);

    build_menu();
    auto* menu_button = new QToolButton(tb);
    menu_button->setObjectName("tbmenu");
    menu_button->setText(mtext::kTitleMenu);
    menu_button->setAutoRaise(true);
    menu_button->setPopupMode(QToolButton::InstantPopup);
    menu_button->setMenu(pmm_);
    row->addWidget(menu_button);

    // The hue buttons show as images with their hints.
    auto hue_button = [this, tb](const char* name, QStyle::StandardPixmap image, const char* hint,
                                 void (Tfmain::*slot)()) {
        auto* b = new QToolButton(tb);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(image));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setAccessibleName(hint);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    QToolButton* reset = hue_button("btnresethue", QStyle::SP_DialogResetButton, mtext::kResetHue, &Tfmain::ResetHue);
    QToolButton* change = hue_button("btnchangehue", QStyle::SP_BrowserReload, mtext::kChangeHue, &Tfmain::ChangeHue);
    row->addWidget(reset);
    row->addWidget(change);

    child_title_ = new QLabel(tb);
    child_title_->setObjectName("lbtitle");
    child_title_->setAlignment(Qt::AlignCenter);
    QFont font = child_title_->font();
    font.setBold(true);
    child_title_->setFont(font);
    row->addWidget(child_title_, 1);
    // Balances the buttons on the left so that the title stays centred.
    row->addSpacing(menu_button->sizeHint().width() + reset->sizeHint().width() + change->sizeHint().width());
    return tb;
}

void Tfmain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show opens the backup page; a later show keeps the current one.
    if (shown_once_) return;
    shown_once_ = true;
    ShowPage(kBackupPage);
}

void Tfmain::ShowPage(int index)
{
    // An index outside 0 to kPageCount - 1 is ignored.
    if (index < 0 || index >= kPageCount) return;
    pctoolbar_->SetInstructionsShown(false);
    if (!pages_[index]) {
        // The page is parented to plmain_ and gets CheckServerConfigured as a callback.
        pages_[index] = make_manager_page(index, {plmain_, [this] { return CheckServerConfigured(); }});
        plmain_->addWidget(pages_[index]);
    }
    TManagerPage* page = pages_[index];
    const QString title = page->PageTitle();
    fbnav_->HighlightNavLink(index);
    pctoolbar_->ShowPageSheet(title);
    // The instructions, hidden above, show again only for pages whose descriptor asks for them.
    if (kPages[index].instructions) pctoolbar_->SetInstructionsShown(true);
    // Lets pending paint and layout events run, without user input, before the page is attached
    // and shown.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Every command of the previous page goes before the new page puts its own.
    ToolSlots().reset();
    page->AttachToolbar(ToolSlots());
    plmain_->setCurrentWidget(page);
    current_page_ = index;
    panels_[1]->setText(title);
}

bool Tfmain::CheckServerConfigured()
{
    const std::optional<int64_t> servers = count_servers();
    if (!servers) return false;
    if (*servers > 0) return true;
    // No server yet: the server page comes forward and is painted before the message box opens
    // over it.
    ShowPage(kServerPage);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    show_message(mtext::kNoServerConfigured, this);
    return false;
}

TToolbarSlots& Tfmain::ToolSlots() { return pctoolbar_->tool_slots(); }

// at() throws std::out_of_range for a panel outside 0 to 2.
QString Tfmain::StatusPanelText(int panel) const { return panels_.at(panel)->text(); }

void Tfmain::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // closed goes out only when the base handler left the event accepted.
    if (event->isAccepted()) emit closed();
}

void Tfmain::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter press the focused link or button, as Space does: Qt presses
    // a button on Return only as a dialog's default, and the key comes up here
    // from any tool button or check box that left it alone.
    const TPressKey key = press_key(event);
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // Acts only for an enabled button inside this window that has the focus; any other key or
    // focus goes to the base handler.
    if (key != TPressKey::None && button && button->isEnabled() && isAncestorOf(button)) {
        // A held key's repeats are swallowed, so one press clicks once.
        if (key == TPressKey::Repeat) return;
        auto* tool = qobject_cast<QToolButton*>(button);
        // A tool button with a menu opens that menu instead of being clicked.
        if (tool && tool->menu())
            tool->showMenu();
        else
            button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Tfmain::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Tfmain is a plain QWidget, so status tips of hovered children that reach it land here;
        // an empty tip brings back the ready text.
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QWidget::event(event);
}

void Tfmain::ShowHint(const QString& hint) { panels_[0]->setText(hint.isEmpty() ? mtext::kReady : hint); }

void Tfmain::UpdateClock()
{
    // An English locale keeps the clock's names the same whatever the system language.
    panels_[2]->setText(QLocale(QLocale::English).toString(QDateTime::currentDateTime(), mtext::kClockPattern));
}
