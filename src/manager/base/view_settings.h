#pragma once
// The main window's view and skin settings in "Halvora.ini" of the data folder.
// The agent reads the same [Skin] section for its own window.
#include <string>

struct TViewSettings {
    bool toolbar = true;
    bool navigation = true;
    bool statusbar = true;
    bool skin_disabled = true;
    int hue = 0;
    std::string skin = "Topaz (internal)";
};

// <data folder>/Halvora.ini
std::string view_settings_path();
// Missing file or keys give the defaults above.
TViewSettings load_view_settings(const std::string& path);
// Writes [view] statusbar and [Skin] skin, disable and hue. The toolbar and
// navigation keys are only read: hiding those lasts until the program ends.
void save_view_settings(const std::string& path, const TViewSettings& settings);
