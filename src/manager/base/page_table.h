#pragma once
// The manager's pages in one table, read by the main window, its navigation bar
// and its Actions menu. A new page takes an index and a row here, a factory in
// the shell's page registration (manager_pages.cpp) and its own files.
#include <array>
#include <iterator>

#include "manager/base/manager_texts.h"

// The page index of every page, as the main window's ShowPage takes it.
enum TPageIndex {
    kBackupPage = 0,
    kRestorePage = 1,
    kSyncPage = 2,
    kJobReportPage = 3,
    kManageBackupPage = 4,
    kImportBackupPage = 5,
    kServerPage = 6,
    kPageCount = 7,
};

// The groups of the navigation bar, top to bottom. The Actions menu lists the
// pages in the same order with a separator between two groups.
enum TNavGroup {
    kConfigureGroup = 0,
    kQuickStartGroup = 1,
    kUtilitiesGroup = 2,
    kNavGroupCount = 3,
};

struct TNavGroupDescriptor {
    const char* caption;
    const char* frame_name;  // object name of the frame that holds the group's links
};

inline constexpr std::array<TNavGroupDescriptor, kNavGroupCount> kNavGroups = {{
    {mtext::kNavConfigure, "fconfigframe"},
    {mtext::kNavQuickStart, "fquickFrame"},
    {mtext::kNavUtilities, "futiltiesFrame"},
}};

struct TPageDescriptor {
    TPageIndex index;
    // The ribbon's page tab and the status bar's page panel.
    const char* title;
    // Within a group, links and menu items follow the page index.
    TNavGroup group;
    // Object name of the navigation link.
    const char* link_name;
    // Null: the link and the Actions menu item say the title.
    const char* link_text = nullptr;
    const char* menu_text = nullptr;
    // The ribbon shows the import instructions in place of the buttons.
    bool instructions = false;

    constexpr const char* link_caption() const { return link_text ? link_text : title; }
    constexpr const char* menu_caption() const { return menu_text ? menu_text : title; }
};

inline constexpr std::array<TPageDescriptor, kPageCount> kPages = {{
    {.index = kBackupPage,
     .title = mtext::kPageTitles[kBackupPage],
     .group = kQuickStartGroup,
     .link_name = "lnkbackup"},
    {.index = kRestorePage,
     .title = mtext::kPageTitles[kRestorePage],
     .group = kQuickStartGroup,
     .link_name = "lnkrestore"},
    {.index = kSyncPage, .title = mtext::kPageTitles[kSyncPage], .group = kQuickStartGroup, .link_name = "lnksync"},
    {.index = kJobReportPage,
     .title = mtext::kPageTitles[kJobReportPage],
     .group = kQuickStartGroup,
     .link_name = "lnkreport"},
    {.index = kManageBackupPage,
     .title = mtext::kPageTitles[kManageBackupPage],
     .group = kUtilitiesGroup,
     .link_name = "lnkmanage",
     .link_text = mtext::kNavManageBackup},
    {.index = kImportBackupPage,
     .title = mtext::kPageTitles[kImportBackupPage],
     .group = kUtilitiesGroup,
     .link_name = "lnkimport",
     .instructions = true},
    {.index = kServerPage,
     .title = mtext::kPageTitles[kServerPage],
     .group = kConfigureGroup,
     .link_name = "lnkserver",
     .menu_text = mtext::kMenuConfigureServer},
}};

constexpr bool pages_in_index_order()
{
    for (int i = 0; i < kPageCount; ++i)
        if (kPages[i].index != i) return false;
    return true;
}
static_assert(pages_in_index_order(), "kPages lists every page at its index");
static_assert(std::size(mtext::kPageTitles) == kPageCount);
