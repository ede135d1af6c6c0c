/*
 * Reads and writes the three report options in the ini file's "report" section, keeping the
 * struct's defaults for any key that cannot be read.
 */
#include "platform/report_settings.h"

#include "platform/ini_file.h"

namespace {

constexpr const char* kSection = "report";

}  // namespace

TReportSettings read_report_settings(const std::string& ini_path)
{
    TIniFile ini(ini_path);
    TReportSettings s;
    s.pure = ini.ReadBool(kSection, "pure", s.pure);
    s.period = ini.ReadInteger(kSection, "period", s.period);
    s.unit = ini.ReadInteger(kSection, "unit", s.unit);
    return s;
}

bool write_report_settings(const std::string& ini_path, const TReportSettings& settings)
{
    TIniFile ini(ini_path);
    // && stops at the first failed write, so the keys after it are not written and false is
    // returned.
    return ini.WriteBool(kSection, "pure", settings.pure) && ini.WriteInteger(kSection, "period", settings.period) &&
           ini.WriteInteger(kSection, "unit", settings.unit);
}
