// The main window's menu, skin choice, hue buttons, view settings and help.
#include "manager/shell/fmain.h"

#include "manager/base/manager_texts.h"
#include "manager/base/page_table.h"
#include "manager/base/view_settings.h"
#include "manager/shell/about_box.h"
#include "manager/shell/get_latest_version.h"
#include "manager/shell/nav_bar.h"
#include "manager/shell/ribbon_toolbar.h"
#include "platform/data_folder.h"
#include "platform/program_path.h"
#include "platform/qt/desktop_browser.h"
#include "platform/qt/dialog_seam.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace {

// Converts the UTF-8 text to a QUrl for the desktop browser.
void open_url(const char* url) { open_in_desktop_browser(QUrl(QString::fromUtf8(url))); }

}  // namespace

QString skin_menu_caption(const std::string& skin_name)
{
    QString caption = QString::fromStdString(skin_name);
    const int bracket = caption.indexOf('(');
    if (bracket >= 0) caption.truncate(bracket);
    // A skin kept in a file shows without its extension.
    const int dot = caption.lastIndexOf('.');
    // A dot counts as an extension only past the first character, with no '/' after it and no
    // space in what follows: "dark.skin" gives "dark", while ".hidden", "a.b/c" and "v1. beta"
    // stay whole.
    if (dot > 0 && caption.indexOf('/', dot) < 0 && !caption.mid(dot + 1).contains(' ')) caption.truncate(dot);
    return caption;
}

void Tfmain::build_menu()
{
    pmm_ = new QMenu(this);
    pmm_->setObjectName("pmm");
    pmm_->addAction(mtext::kMenuOpenDataFolder, this,
                    [] { open_in_desktop(QString::fromStdString(get_shared_data_path(kDataSubPath))); });

    QMenu* view = pmm_->addMenu(mtext::kMenuView);
    // Each View item is a checkable action whose toggled state is passed straight to the given
    // lambda.
    auto toggle = [this, view](const char* caption, auto show) {
        QAction* a = view->addAction(caption);
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, show);
        return a;
    };
    view_toolbar_ = toggle(mtext::kMenuToolbar, [this](bool on) { pctoolbar_->setVisible(on); });
    view_navigation_ = toggle(mtext::kMenuNavigation, [this](bool on) { fbnav_->setVisible(on); });
    view_statusbar_ = toggle(mtext::kMenuStatusBar, [this](bool on) { sb_->setVisible(on); });

    QMenu* actions = pmm_->addMenu(mtext::kMenuActions);
    // Pages are grouped by navigation group in kPages order, with a separator between groups.
    for (int group = 0; group < kNavGroupCount; ++group) {
        if (group > 0) actions->addSeparator();
        for (const TPageDescriptor& page : kPages)
            if (page.group == group)
                actions->addAction(page.menu_caption(), this, [this, index = page.index] { ShowPage(index); });
    }

    skin_menu_ = pmm_->addMenu(mtext::kMenuSkin);
    // Disable Skin and a separator come first; BuildSkinMenu appends the skins after them.
    disable_skin_ = skin_menu_->addAction(mtext::kMenuDisableSkin, this, &Tfmain::DisableSkin);
    disable_skin_->setCheckable(true);
    skin_menu_->addSeparator();

    QMenu* help = pmm_->addMenu(mtext::kMenuHelp);
    help->addAction(mtext::kMenuContent, this, [this] { RunHelpCommand(TRibbonToolbar::HelpContent); });
    help->addSeparator();
    help->addAction(mtext::kMenuHome, this, [this] { RunHelpCommand(TRibbonToolbar::HelpHome); });
    help->addAction(mtext::kMenuOnlineHelp, this, [this] { RunHelpCommand(TRibbonToolbar::HelpOnline); });
    help->addAction(mtext::kMenuCheckLatest, this, [this] { RunHelpCommand(TRibbonToolbar::HelpCheckVersion); });

    pmm_->addSeparator();
    pmm_->addAction(mtext::kMenuAbout, this, [this] { show_about_box(this); });
    pmm_->addSeparator();
    // Exit goes through close and so through closeEvent, which emits closed.
    pmm_->addAction(mtext::kMenuExit, this, &QWidget::close);
}

void Tfmain::BuildSkinMenu()
{
    // Each skin's tag is its index in InternalSkins, where ChooseSkin looks it up again.
    const std::vector<std::string>& skins = sm_.InternalSkins();
    for (size_t tag = 0; tag < skins.size(); ++tag) {
        QAction* item = skin_menu_->addAction(skin_menu_caption(skins[tag]));
        item->setCheckable(true);
        item->setData(static_cast<int>(tag));
        connect(item, &QAction::triggered, this, [this, tag] { ChooseSkin(static_cast<int>(tag)); });
    }
}

void Tfmain::LoadViewSettings()
{
    const TViewSettings s = load_view_settings(view_settings_path());
    view_toolbar_->setChecked(s.toolbar);
    view_navigation_->setChecked(s.navigation);
    view_statusbar_->setChecked(s.statusbar);
    // The actions start unchecked and a false setting emits no toggled, so the widgets are also
    // set directly.
    pctoolbar_->setVisible(s.toolbar);
    fbnav_->setVisible(s.navigation);
    sb_->setVisible(s.statusbar);
    sm_.SetHueOffset(s.hue);
    sm_.SetSkinName(s.skin);
    disable_skin_->setChecked(s.skin_disabled);
    // A skin switched off stays off, as the agent keeps it.
    sm_.SetActive(!s.skin_disabled);
    // A disabled skin passes an empty name, which unticks every skin.
    TickCurrentSkin(s.skin_disabled ? std::string() : sm_.SkinName());
}

void Tfmain::SaveViewSettings()
{
    TViewSettings s;
    // isHidden rather than isVisible, so a status bar left shown counts as shown even while the
    // window itself is hidden.
    s.statusbar = !sb_->isHidden();
    s.skin = sm_.SkinName();
    s.skin_disabled = SkinDisabled();
    s.hue = sm_.HueOffset();
    save_view_settings(view_settings_path(), s);
}

bool Tfmain::SkinDisabled() const { return disable_skin_->isChecked(); }

void Tfmain::TickCurrentSkin(const std::string& name)
{
    QString wanted = QString::fromStdString(name);
    const int bracket = wanted.indexOf('(');
    if (bracket >= 0) wanted.truncate(bracket);
    wanted = wanted.trimmed();
    for (QAction* item : skin_menu_->actions()) {
        if (item == disable_skin_ || item->isSeparator()) continue;
        // Menu texts are compared with '&' removed and trimmed, as wanted is: "Topaz (internal)"
        // becomes "Topaz" and ticks the item "Topaz ". An empty name unticks all.
        item->setChecked(!wanted.isEmpty() && item->text().remove('&').trimmed() == wanted);
    }
}

void Tfmain::ChooseSkin(int tag)
{
    // at() throws std::out_of_range for a tag past the end of the skin list.
    sm_.SetSkinName(sm_.InternalSkins().at(static_cast<size_t>(tag)));
    if (!sm_.Active()) sm_.SetActive(true);
    disable_skin_->setChecked(false);
    TickCurrentSkin(sm_.SkinName());
    // Saved at once rather than only when the window is destroyed.
    SaveViewSettings();
    // The single-shot skintimer restores a minimized window a second later.
    skintimer_->start();
}

void Tfmain::DisableSkin()
{
    // Already inactive: nothing changes and nothing is saved.
    if (!sm_.Active()) {
        disable_skin_->setChecked(true);  // the click toggled it; already off
        return;
    }
    sm_.SetActive(false);
    TickCurrentSkin({});
    disable_skin_->setChecked(true);
    SaveViewSettings();
}

// Each click adds 40; three clicks from 0 give 120.
void Tfmain::ChangeHue() { sm_.SetHueOffset(sm_.HueOffset() + 40); }

void Tfmain::ResetHue() { sm_.SetHueOffset(0); }

void Tfmain::RunHelpCommand(int command)
{
    // A command not listed here does nothing.
    switch (command) {
    case TRibbonToolbar::HelpContent: OpenHelpFile(); break;
    case TRibbonToolbar::HelpOnline: open_url(mtext::kOnlineHelpUrl); break;
    case TRibbonToolbar::HelpCheckVersion: CheckLatestVersion(); break;
    case TRibbonToolbar::HelpHome: open_url(mtext::kHomePageUrl); break;
    }
}

void Tfmain::OpenHelpFile()
{
    const QString file = QString::fromStdString(program_folder() + mtext::kHelpFileName);
    // When the file is not on disk the user gets a message instead of an opener.
    if (QFileInfo::exists(file))
        open_in_desktop(file);
    else
        show_message(mtext::kNoHelpFile, this);
}

void Tfmain::CheckLatestVersion()
{
    // Only Yes starts the check, passing true.
    if (message_box(DialogKind::Information, this, mtext::kCheckLatestVersionQuestion,
                    DialogButton::Yes | DialogButton::No) == DialogButton::Yes)
        check_for_update(true, this);
}
