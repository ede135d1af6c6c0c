/*
 * Turns a job's stored dump settings into `mysqldump` switch text and maps editor character-set
 * descriptions to MySQL names. add_dump_switches builds the whole tail in a fixed order: content
 * switch, character set, "--xml", option bits, then the job's extra options. charset_switch_text
 * resolves the description through charset_name_of, which trims it and looks it up in a fixed
 * table.
 */
#include "agent/dump_options.h"

#include "agent/mysql_tools.h"
#include "catalog/records.h"
#include "platform/text_utils.h"

namespace {

// One table row: the description an editor shows, and the name the tools take.
struct CharsetRow {
    const char* description;
    const char* name;
};

// Searched front to back with an exact, case-sensitive comparison, so the first matching row wins.
const CharsetRow kCharsets[] = {
    {"Big5 Traditional Chinese", "big5"},
    {"DEC West European", "dec8"},
    {"DOS West European", "cp850"},
    {"HP West European", "hp8"},
    {"KOI8-R Relcom Russian", "koi8r"},
    {"cp1252 West European", "latin1"},
    {"ISO 8859-2 Central European", "latin2"},
    {"7bit Swedish", "swe7"},
    {"US ASCII", "ascii"},
    {"EUC-JP Japanese", "ujis"},
    {"Shift-JIS Japanese", "sjis"},
    {"ISO 8859-8 Hebrew", "hebrew"},
    {"TIS620 Thai", "tis620"},
    {"EUC-KR Korean", "euckr"},
    {"KOI8-U Ukrainian", "koi8u"},
    {"GB2312 Simplified Chinese", "gb2312"},
    {"ISO 8859-7 Greek", "greek"},
    {"Windows Central European", "cp1250"},
    {"GBK Simplified Chinese", "gbk"},
    {"ISO 8859-9 Turkish", "latin5"},
    {"ARMSCII-8 Armenian", "armscii8"},
    {"UTF-8 Unicode", "utf8"},
    {"UCS-2 Unicode", "ucs2"},
    {"DOS Russian", "cp866"},
    {"DOS Kamenicky Czech-Slovak", "keybcs2"},
    {"Mac Central European", "macce"},
    {"Mac West European", "macroman"},
    {"DOS Central European", "cp852"},
    {"ISO 8859-13 Baltic", "latin7"},
    {"Windows Cyrillic", "cp1251"},
    {"Windows Arabic", "cp1256"},
    {"Windows Baltic", "cp1257"},
    {"Binary pseudo charset", "binary"},
    {"GEOSTD8 Georgian", "geostd8"},
    {"SJIS for Windows Japanese", "cp932"},
    {"UJIS for Windows Japanese", "eucjpms"},
};

// Strips spaces, tabs, CR and LF at both ends; empty or all-blank text gives "". For "  US
// ASCII\n": begin 2, end 9, so 8 characters, "US ASCII".
std::string trim_blanks(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::string charset_name_of(const std::string& description)
{
    std::string wanted = trim_blanks(description);
    for (const auto& row : kCharsets)
        if (wanted == row.description) return row.name;
    return "";
}

std::string charset_switch_text(const std::string& defcharset, int32_t server_version)
{
    // Only this "<default>" check ignores case; the table lookup does not.
    if (defcharset.empty() || same_text_nocase(defcharset, "<default>")) return "";
    std::string name = charset_name_of(defcharset);
    // An unknown description adds no switch at all, rather than handing its text to the tool.
    if (name.empty()) return "";
    // "utf8" is the three-byte form, which turns every four-byte character into "?"
    // without an error: the full form is taken wherever the server has it.
    if (name == "utf8" && server_version >= kFullUtf8Version) name = "utf8mb4";
    return " --default-character-set=" + name;
}

std::string content_switch_text(int32_t contenttype)
{
    // Any other value adds nothing, so the dump keeps both table definitions and data.
    if (contenttype == 0) return " --no-data";
    if (contenttype == 1) return " --no-create-info";
    return "";
}

void add_dump_switches(TToolCommand& command, const TtblJob& job, int32_t server_version, bool xml)
{
    command.add_switches(content_switch_text(job.contenttype));
    command.add_switches(charset_switch_text(job.defcharset, server_version));
    if (xml) command.add("--xml");
    command.add_switches(dump_switch_text(job.option_bits, job.packet_size, job.net_buffer_length));
    // The extra options go last, after every generated switch.
    command.add_switches(job.extra_options);
}

std::string dump_switch_text(int32_t bits, int32_t max_allowed_packet, int32_t net_buffer_length)
{
    // The bits are read as unsigned 32-bit, so each test is on the stored bit pattern.
    auto has = [bits](uint32_t bit) { return (static_cast<uint32_t>(bits) & bit) != 0; };
    // "--no-create-db" is always present, whatever the bits.
    std::string text = " --no-create-db";
    if (has(0x800)) text += " --flush-logs";
    // Only this bit gives a switch either way: bits 0 give " --no-create-db --skip-lock-tables",
    // and 0x1001 gives " --no-create-db --lock-tables --add-drop-database".
    text += has(0x1000) ? " --lock-tables" : " --skip-lock-tables";
    if (has(0x2000)) text += " --flush-privileges";
    if (has(0x4000)) text += " --routines";
    if (has(0x8000)) text += " --compress";
    if (has(0x10000)) text += " --compact";
    if (has(0x20000)) text += " --quick";
    // The packet size takes an "M" suffix, so 16 gives "--max_allowed_packet=16M"; the net buffer
    // length goes bare.
    if (has(0x40000)) text += " --max_allowed_packet=" + std::to_string(max_allowed_packet) + "M";
    if (has(0x80000)) text += " --net_buffer_length=" + std::to_string(net_buffer_length);
    if (has(0x1)) text += " --add-drop-database";
    if (has(0x2)) text += " --allow-keywords";
    if (has(0x4)) text += " --add-drop-table";
    if (has(0x8)) text += " --delayed-insert";
    if (has(0x10)) text += " --create-options";
    if (has(0x20)) text += " --disable-keys";
    if (has(0x40)) text += " --extended-insert";
    if (has(0x80)) text += " --hex-blob";
    if (has(0x100)) text += " --insert-ignore";
    if (has(0x200)) text += " --order-by-primary";
    if (has(0x400)) text += " --quote-names";
    if (has(0x100000)) text += " --add-drop-trigger";
    return text;
}
