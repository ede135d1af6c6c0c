#pragma once
// The navigation bar on the left of the main window (`fbnav`): the groups
// "Configure", "Quick Start" and "Utilities", each a frame of links to pages,
// as the page table lists them.
// Any number of groups may be open at once. The link of the current page is bold.
#include <QWidget>
#include <array>
#include <functional>

#include "manager/base/page_table.h"

class QToolButton;

class TNavBar : public QWidget {
    Q_OBJECT

public:
    explicit TNavBar(QWidget* parent = nullptr);

    static constexpr int kGroups = kNavGroupCount;
    // Opens or closes a group's frame (a TNavGroup).
    void SetGroupOpen(int group, bool open);
    bool GroupOpen(int group) const;

    // The link of a page index.
    QToolButton* Link(int page) const { return links_.at(page); }
    // The previous current link loses its bold face, the page's link gets it.
    void HighlightNavLink(int page);

    // Runs when a link is clicked, with the link's page index.
    std::function<void(int page)> on_link;

private:
    // The group's header and its frame with the links of its pages.
    void add_group(int group);

    std::array<QToolButton*, kPageCount> links_{};
    std::array<QToolButton*, kGroups> headers_{};
    std::array<QWidget*, kGroups> frames_{};
    QToolButton* current_ = nullptr;
};
