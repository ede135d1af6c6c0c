/*
 * Builds the left-hand navigation column: one checkable header button per group, each above a
 * frame holding link buttons for that group's pages from kPages. Toggling a header calls
 * SetGroupOpen, which sets the arrow and the frame's visibility. Clicking a link passes its page
 * index to on_link. HighlightNavLink moves the bold face from the last highlighted link to the new
 * one.
 */
#include "manager/shell/nav_bar.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void set_bold(QToolButton* link, bool bold)
{
    QFont font = link->font();
    font.setBold(bold);
    link->setFont(font);
}

}  // namespace

TNavBar::TNavBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("fbnav");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // All groups are built before the stretch, so the stretch stays below the last frame and keeps
    // the groups at the top.
    for (int group = 0; group < kGroups; ++group) add_group(group);
    layout->addStretch(1);
    // Opening runs after every header exists. setChecked(true) fires toggled, which calls
    // SetGroupOpen again with the same value.
    for (int group = 0; group < kGroups; ++group) SetGroupOpen(group, true);
}

void TNavBar::add_group(int group)
{
    auto* header = new QToolButton(this);
    header->setObjectName(QString("navgroup%1").arg(group));
    header->setText(kNavGroups[group].caption);
    header->setCheckable(true);
    header->setAutoRaise(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    connect(header, &QToolButton::toggled, this, [this, group](bool open) { SetGroupOpen(group, open); });

    auto* frame = new QFrame(this);
    frame->setObjectName(kNavGroups[group].frame_name);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 0, 0, 6);
    column->setSpacing(0);
    for (const TPageDescriptor& page : kPages) {
        if (page.group != group) continue;
        auto* link = new QToolButton(frame);
        link->setObjectName(page.link_name);
        link->setText(page.link_caption());
        link->setAutoRaise(true);
        link->setCursor(Qt::PointingHandCursor);
        // The page index is copied into the lambda, and a null on_link makes the click do nothing.
        connect(link, &QToolButton::clicked, this, [this, p = page.index] {
            if (on_link) on_link(p);
        });
        column->addWidget(link, 0, Qt::AlignLeft);
        links_[page.index] = link;
    }
    // The static cast relies on the constructor having installed a QVBoxLayout before any group is
    // added.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(header);
    layout->addWidget(frame);
    headers_[group] = header;
    frames_[group] = frame;
}

void TNavBar::SetGroupOpen(int group, bool open)
{
    QToolButton* header = headers_.at(group);
    header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // The check ends the cycle: toggled calls SetGroupOpen, and setChecked only runs when the
    // state actually differs.
    if (header->isChecked() != open) header->setChecked(open);
    frames_.at(group)->setVisible(open);
}

// isHidden rather than isVisible, so the answer holds before the window is shown.
bool TNavBar::GroupOpen(int group) const { return !frames_.at(group)->isHidden(); }

void TNavBar::HighlightNavLink(int page)
{
    // current_ may be null before the first highlight, and links_ entries stay null for pages no
    // group lists.
    if (current_) set_bold(current_, false);
    current_ = links_.at(page);
    if (current_) set_bold(current_, true);
}
