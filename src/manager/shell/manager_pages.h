#pragma once
// Which page class the main window makes for each page index.
#include "manager/editors/manager_page.h"

// Registers the factory of every page that exists (set_page_factory). The
// program calls it once at start-up; add your page's line in the .cpp.
void register_manager_pages();

// The registered page of an index in `host.area`, or an empty page with the
// index's title while none is registered.
TManagerPage* make_manager_page(int index, const TPageHost& host);
