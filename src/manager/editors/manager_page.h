#pragma once
// How a page of the main window plugs in. The main window owns the seven
// toolbar buttons sb0..sb6 and the dividers sbd0..sbd2 and hands them to the
// page in front through TToolbarSlots. Each button runs exactly one handler,
// which a page replaces (set_button / set_handler) whenever it comes to the
// front, so after a page switch a click never reaches the previous page.
//
//   class TBackupPage : public TManagerPage {
//       QString PageTitle() const override { return "Backup"; }
//       void AttachToolbar(TToolbarSlots& toolbar) override {
//           toolbar.reset();
//           toolbar.set_button(0, "New", QIcon(), [this] { NewJob(); }, "Create a new backup job");
//           toolbar.set_divider_visible(0, true);
//       }
//   };
//
// The main window creates a page once, at its first display, with the factory
// registered for its page index (set_page_factory; the shell registers every
// page at start-up), and calls AttachToolbar at every display.
// An index without a factory shows an empty page with the index's title.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "manager/base/page_table.h"

class QToolButton;

class TToolbarSlots {
public:
    static constexpr int kButtons = 7;
    static constexpr int kDividers = 3;

    TToolbarSlots(const std::array<QToolButton*, kButtons>& buttons, const std::array<QWidget*, kDividers>& dividers);

    QToolButton* button(int index) const { return buttons_.at(index); }
    QWidget* divider(int index) const { return dividers_.at(index); }

    // Caption, image, status-bar hint and command of one button, which is shown
    // and enabled. The handler replaces the button's previous one.
    void set_button(int index, const QString& caption, const QIcon& icon, std::function<void()> handler,
                    const QString& hint = {});
    // Replaces only the command; an empty handler makes a click do nothing.
    void set_handler(int index, std::function<void()> handler);
    void set_button_visible(int index, bool visible);
    void set_divider_visible(int index, bool visible);
    // Every button hidden, enabled, without caption, image or command; every
    // divider hidden.
    void reset();

    // What the button's click runs (the main window connects each button here once).
    void click(int index) const;

private:
    std::array<QToolButton*, kButtons> buttons_;
    std::array<QWidget*, kDividers> dividers_;
    std::array<std::function<void()>, kButtons> handlers_;
};

class TManagerPage : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The caption of the toolbar's page tab and of the status bar's page panel.
    virtual QString PageTitle() const = 0;
    // Puts this page's commands on the toolbar; runs at every display.
    virtual void AttachToolbar(TToolbarSlots& toolbar) = 0;
};

// What the main window hands each page it makes.
struct TPageHost {
    QWidget* area = nullptr;  // the client area, the page's parent
    // True when a MySQL server is configured; otherwise the main window shows
    // its server page and says so.
    std::function<bool()> check_server_configured;
};

// Makes the page of one index inside `host.area`.
using TPageFactory = std::function<TManagerPage*(const TPageHost& host)>;

// Registers the page of an index; a later call replaces the factory.
void set_page_factory(int index, TPageFactory factory);
// The registered factory; empty when the index has none.
TPageFactory page_factory(int index);
