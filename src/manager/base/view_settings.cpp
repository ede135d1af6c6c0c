/*
 * Reads and writes the main window's view and skin keys in an INI file under the data folder.
 */
#include "manager/base/view_settings.h"

#include "platform/data_folder.h"
#include "platform/ini_file.h"

std::string view_settings_path() { return get_shared_data_path(kDataSubPath) + "Halvora.ini"; }

TViewSettings load_view_settings(const std::string& path)
{
    // Each read passes the struct's default as its fallback. A missing section or key therefore
    // keeps that default, for example hue 0.
    const TIniFile ini(path);
    TViewSettings s;
    s.toolbar = ini.ReadBool("view", "toolbar", s.toolbar);
    s.navigation = ini.ReadBool("view", "navigation", s.navigation);
    s.statusbar = ini.ReadBool("view", "statusbar", s.statusbar);
    s.skin_disabled = ini.ReadBool("Skin", "disable", s.skin_disabled);
    s.hue = ini.ReadInteger("Skin", "hue", s.hue);
    s.skin = ini.ReadString("Skin", "skin", s.skin);
    return s;
}

void save_view_settings(const std::string& path, const TViewSettings& settings)
{
    TIniFile ini(path);
    ini.WriteBool("view", "statusbar", settings.statusbar);
    ini.WriteString("Skin", "skin", settings.skin);
    ini.WriteBool("Skin", "disable", settings.skin_disabled);
    ini.WriteInteger("Skin", "hue", settings.hue);
}
