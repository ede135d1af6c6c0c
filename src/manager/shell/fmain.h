#pragma once
// The manager's main window `fmain`: the title bar with the menu and the hue
// buttons, the ribbon toolbar, the navigation bar, the client area `plmain`
// that hosts the pages, and the status bar (hint, page title, clock).
// Pages are listed in page_table.h and plug in through manager_page.h; each is
// made at its first display and puts its commands on the toolbar at every display.
#include <QWidget>
#include <array>
#include <string>

#include "manager/base/view_settings.h"
#include "manager/editors/manager_page.h"
#include "platform/qt/skin_manager.h"

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolButton;
class TNavBar;
class TRibbonToolbar;

class Tfmain : public QWidget {
    Q_OBJECT

public:
    explicit Tfmain(QWidget* parent = nullptr);
    // Saves the view settings.
    ~Tfmain() override;

    // Brings the page of an index (a TPageIndex) to the front, making it on first use.
    void ShowPage(int index);
    int CurrentPage() const { return current_page_; }
    TManagerPage* Page(int index) const { return pages_.at(index); }

    // True when a MySQL server is configured. Otherwise shows the server page and
    // says so; false without a word of its own when the catalogue cannot answer.
    bool CheckServerConfigured();

    // Shortcuts; the navigation bar and the menu go through ShowPage.
    void ShowBackupPage() { ShowPage(kBackupPage); }
    void ShowImportBackupPage() { ShowPage(kImportBackupPage); }
    void ShowServerPage() { ShowPage(kServerPage); }

    TToolbarSlots& ToolSlots();
    QString StatusPanelText(int panel) const;
    const TSkinManager& SkinManager() const { return sm_; }
    // The tick of "Disable Skin".
    bool SkinDisabled() const;

    void ChangeHue();
    void ResetHue();
    // The current time in panel 2, as the clock timer does every second.
    void UpdateClock();

signals:
    // The window has closed: the program ends (Exit, or the title bar's close).
    void closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* build_title_bar();
    void build_menu();
    void BuildSkinMenu();
    void MigrateConfigFiles();
    void LoadViewSettings();
    void SaveViewSettings();
    void TickCurrentSkin(const std::string& name);
    void ChooseSkin(int tag);
    void DisableSkin();
    void ShowHint(const QString& hint);
    void OpenHelpFile();
    void CheckLatestVersion();
    void RunHelpCommand(int command);

    TRibbonToolbar* pctoolbar_ = nullptr;
    TNavBar* fbnav_ = nullptr;
    QStackedWidget* plmain_ = nullptr;
    QLabel* child_title_ = nullptr;
    QStatusBar* sb_ = nullptr;
    std::array<QLabel*, 3> panels_{};
    QMenu* pmm_ = nullptr;
    QMenu* skin_menu_ = nullptr;
    QAction* disable_skin_ = nullptr;
    QAction* view_toolbar_ = nullptr;
    QAction* view_navigation_ = nullptr;
    QAction* view_statusbar_ = nullptr;
    QTimer* timetimer_ = nullptr;
    QTimer* skintimer_ = nullptr;
    TSkinManager sm_;
    std::array<TManagerPage*, kPageCount> pages_{};
    int current_page_ = -1;
    bool shown_once_ = false;
};

// The manager's main window; null until one exists.
extern Tfmain* fmain;

// "Topaz (internal)" gives "Topaz " (up to the first "(", without a file extension).
QString skin_menu_caption(const std::string& skin_name);
