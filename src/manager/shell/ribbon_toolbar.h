#pragma once
// The ribbon at the top of the main window (`pctoolbar`): the page sheet
// `tsdef` with the seven tool buttons and three dividers the current page puts
// its commands on, and the import instructions that cover them on the import
// page; the "Links" sheet; and the "Help" sheet.
#include <QTabWidget>
#include <array>
#include <functional>
#include <memory>

#include "manager/editors/manager_page.h"

class QFrame;
class QToolButton;

class TRibbonToolbar : public QTabWidget {
    Q_OBJECT

public:
    // The Help sheet's buttons, in the order they stand.
    enum HelpCommand { HelpContent, HelpOnline, HelpCheckVersion, HelpHome };

    explicit TRibbonToolbar(QWidget* parent = nullptr);
    ~TRibbonToolbar() override;

    TToolbarSlots& tool_slots() { return *slots_; }
    // Shows the page sheet with the page's title as its caption.
    void ShowPageSheet(const QString& title);
    // The import instructions in place of the tool buttons, or the buttons again.
    void SetInstructionsShown(bool shown);
    bool InstructionsShown() const;

    std::function<void(HelpCommand)> on_help;

private:
    QWidget* build_page_sheet();
    QWidget* build_links_sheet();
    QWidget* build_help_sheet();

    QWidget* tsdef_ = nullptr;
    QWidget* plinstruction_ = nullptr;
    QWidget* button_row_ = nullptr;
    std::unique_ptr<TToolbarSlots> slots_;
};
