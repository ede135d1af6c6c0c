/*
 * Builds the ribbon as a tab widget with three sheets. The page sheet holds a row of hidden tool
 * buttons and dividers, handed to a TToolbarSlots that each page fills through AttachToolbar, plus
 * an instructions panel that can cover the row. The links sheet holds web links, and the help
 * sheet holds buttons reporting a HelpCommand through on_help. ShowPageSheet brings the page sheet
 * forward under the current page's title.
 */
#include "manager/shell/ribbon_toolbar.h"

#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/hotlink_label.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Names run sb0, sb1 and so on, matching the slot index. The first button is 102 pixels minimum
// and the rest 108.
QToolButton* tool_button(QWidget* parent, int index, int width)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString("sb%1").arg(index));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(32, 32));
    b->setMinimumWidth(width);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    b->hide();  // the first page decides what shows
    return b;
}

// Dividers start hidden like the buttons; pages show them through set_divider_visible.
QFrame* divider(QWidget* parent, int index)
{
    auto* d = new QFrame(parent);
    d->setObjectName(QString("sbd%1").arg(index));
    d->setFrameShape(QFrame::VLine);
    d->setFrameShadow(QFrame::Sunken);
    d->hide();
    return d;
}

// One link, one Tab stop: the caption and the address it opens.
QWidget* link(QWidget* parent, const QString& caption, const char* url, const char* name)
{
    // The address is both appended to the caption text and used as the link target.
    return named(make_web_link(caption + QString::fromUtf8(url), QString::fromUtf8(url), parent), name);
}

}  // namespace

TRibbonToolbar::TRibbonToolbar(QWidget* parent) : QTabWidget(parent)
{
    setObjectName("pctoolbar");
    setDocumentMode(true);
    // The menu's sheet has no tab at all: a hidden tab still stands, unnamed,
    // among the tabs that assistive tools list.
    auto* menu_tab = new QWidget(this);
    menu_tab->setObjectName("sMenuTab");
    menu_tab->hide();
    tsdef_ = build_page_sheet();
    addTab(tsdef_, mtext::kSheetDefault);
    addTab(build_links_sheet(), mtext::kSheetLinks);
    addTab(build_help_sheet(), mtext::kSheetHelp);
    setCurrentWidget(tsdef_);
}

TRibbonToolbar::~TRibbonToolbar() = default;

QWidget* TRibbonToolbar::build_page_sheet()
{
    auto* sheet = new QWidget(this);
    sheet->setObjectName("tsdef");
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(0, 2, 0, 2);

    button_row_ = new QWidget(sheet);
    auto* row = new QHBoxLayout(button_row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addSpacing(7);
    std::array<QToolButton*, TToolbarSlots::kButtons> buttons{};
    std::array<QWidget*, TToolbarSlots::kDividers> dividers{};
    // sb0, sbd0, sb1, sb2, sbd1, sb3, sb4, sbd2, sb5, sb6
    for (int i = 0; i < TToolbarSlots::kButtons; ++i) {
        // A divider goes before buttons 1, 3 and 5; i / 2 numbers them 0, 1 and 2.
        if (i == 1 || i == 3 || i == 5) {
            dividers[i / 2] = divider(button_row_, i / 2);
            row->addWidget(dividers[i / 2]);
        }
        buttons[i] = tool_button(button_row_, i, i == 0 ? 102 : 108);
        row->addWidget(buttons[i]);
    }
    row->addStretch(1);
    // Keeps the ribbon's height while a page shows no button at all.
    button_row_->setMinimumHeight(buttons[0]->sizeHint().height() + 20);

    plinstruction_ = new QFrame(sheet);
    plinstruction_->setObjectName("plinstruction");
    plinstruction_->setAutoFillBackground(true);
    plinstruction_->setBackgroundRole(QPalette::Base);
    auto* lines = new QVBoxLayout(plinstruction_);
    // One wrapping label per instruction line; the stretch keeps them at the top of the panel.
    for (const char* text : mtext::kImportInstructions) {
        auto* label = new QLabel(text, plinstruction_);
        label->setWordWrap(true);
        label->setForegroundRole(QPalette::Text);
        lines->addWidget(label);
    }
    lines->addStretch(1);
    plinstruction_->hide();

    // Both in one cell: the instructions, when shown, cover the buttons.
    grid->addWidget(button_row_, 0, 0);
    grid->addWidget(plinstruction_, 0, 0);

    // Buttons are wired to slot indexes after slots_ exists. Each click goes through slots_ to
    // whatever the current page attached to that index.
    slots_ = std::make_unique<TToolbarSlots>(buttons, dividers);
    for (int i = 0; i < TToolbarSlots::kButtons; ++i)
        connect(buttons[i], &QToolButton::clicked, this, [this, i] { slots_->click(i); });
    return sheet;
}

QWidget* TRibbonToolbar::build_links_sheet()
{
    auto* sheet = new QWidget(this);
    sheet->setObjectName("sTabSheet3");
    auto* grid = new QGridLayout(sheet);
    grid->addWidget(link(sheet, mtext::kLinkHome, mtext::kHomePageUrl, "lnkhome"), 0, 0);
    grid->addWidget(link(sheet, mtext::kLinkNewVersion, mtext::kNewVersionUrl, "lnknewversion"), 1, 0);
    grid->addWidget(link(sheet, mtext::kLinkContact, mtext::kContactUrl, "lnkcontact"), 0, 1);
    grid->addWidget(link(sheet, mtext::kLinkOnlineHelp, mtext::kOnlineHelpUrl, "lnkonlinehelp"), 1, 1);
    // Stretch in an empty third column keeps the two link columns at their natural width on the
    // left.
    grid->setColumnStretch(2, 1);
    return sheet;
}

QWidget* TRibbonToolbar::build_help_sheet()
{
    auto* sheet = new QWidget(this);
    sheet->setObjectName("sTabSheet1");
    auto* row = new QHBoxLayout(sheet);
    const std::pair<const char*, HelpCommand> buttons[] = {{mtext::kMenuContent, HelpContent},
                                                           {mtext::kMenuOnlineHelp, HelpOnline},
                                                           {mtext::kHelpCheckNewVersion, HelpCheckVersion},
                                                           {mtext::kMenuHome, HelpHome}};
    for (const auto& [caption, command] : buttons) {
        auto* b = new QPushButton(caption, sheet);
        // Object names carry the command's enum value, so each help button has a distinct name.
        b->setObjectName(QString("btnhelp%1").arg(static_cast<int>(command)));
        connect(b, &QPushButton::clicked, this, [this, c = command] {
            if (on_help) on_help(c);
        });
        row->addWidget(b);
    }
    row->addStretch(1);
    return sheet;
}

void TRibbonToolbar::ShowPageSheet(const QString& title)
{
    setCurrentWidget(tsdef_);
    // The default sheet's tab is renamed for each page, so its caption follows the current page.
    setTabText(indexOf(tsdef_), title);
}

void TRibbonToolbar::SetInstructionsShown(bool shown)
{
    plinstruction_->setVisible(shown);
    // The panel shares a grid cell with the button row; raising it keeps it in front while shown.
    if (shown) plinstruction_->raise();
}

// isHidden, so the answer does not depend on whether the ribbon itself is on screen.
bool TRibbonToolbar::InstructionsShown() const { return !plinstruction_->isHidden(); }
