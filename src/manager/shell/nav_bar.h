#pragma once
// The navigation bar on the left of the main window (`fbnav`): the groups
// "Configure", "Quick Start" and "Utilities", each a frame of links to pages.
// Any number of groups may be open at once. The link of the current page is bold.
#include <QWidget>
#include <array>
#include <functional>

#include "manager/editors/manager_page.h"

class QToolButton;

class TNavBar : public QWidget {
    Q_OBJECT

public:
    explicit TNavBar(QWidget* parent = nullptr);

    static constexpr int kGroups = 3;
    // Opens or closes a group's frame (0 Configure, 1 Quick Start, 2 Utilities).
    void SetGroupOpen(int group, bool open);
    bool GroupOpen(int group) const;

    // The link of a page index.
    QToolButton* Link(int page) const { return links_.at(page); }
    // The previous current link loses its bold face, the page's link gets it.
    void HighlightNavLink(int page);

    // Runs when a link is clicked, with the link's page index.
    std::function<void(int page)> on_link;

private:
    void add_group(int group, const char* caption, const char* frame_name,
                   std::initializer_list<std::pair<const char*, int>> links);

    std::array<QToolButton*, kPageCount> links_{};
    std::array<QToolButton*, kGroups> headers_{};
    std::array<QWidget*, kGroups> frames_{};
    QToolButton* current_ = nullptr;
};
