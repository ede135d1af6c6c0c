/*
 * Builds the manager's ini path from the program's own path, and the report-settings path from the
 * program's folder.
 */
#include "manager/base/manager_ini.h"

#include "platform/program_path.h"
#include "platform/report_settings.h"

std::string manager_ini_path()
{
    std::string path = program_file_path();
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // An extension is dropped only when its dot comes after the last slash, so a dot in a folder
    // name stays: "/opt/a.b/mgr" gives "/opt/a.b/mgr.ini".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".ini";
}

std::string report_settings_path() { return program_folder() + kReportSettingsFile; }
