/*
 * Converts between the dump panel's check boxes and the `backupoptions` text of a bit mask and two
 * numbers. Reading and writing go through kDumpOptionRows, so a row keeps the same bit both ways.
 */
#include "manager/base/dump_options_form.h"

#include "catalog/settings_texts.h"
#include "platform/text_utils.h"

TDumpOptionsForm::TDumpOptionsForm()
{
    for (int row = 0; row < kDumpOptionCount; ++row) checked[row] = kDumpOptionRows[row].checked_by_default;
}

void set_option_mask(TDumpOptionsForm& form, int32_t mask)
{
    // Example: row 9 carries bit 14, so a mask with bit 14 set checks row 9.
    for (int row = 0; row < kDumpOptionCount; ++row) form.checked[row] = (mask >> kDumpOptionRows[row].bit) & 1;
}

int32_t option_mask(const TDumpOptionsForm& form)
{
    int32_t mask = 0;
    for (int row = 0; row < kDumpOptionCount; ++row)
        if (form.checked[row]) mask |= int32_t{1} << kDumpOptionRows[row].bit;
    return mask;
}

void load_backup_options(const std::string& text, TDumpOptionsForm& form)
{
    TDumpOptions options;
    // Any other result leaves the check boxes and both edits as they were.
    if (read_dump_options(text, options) != 3) return;
    set_option_mask(form, options.option_bits);
    form.buffer_text = std::to_string(options.packet_size);
    form.rows_text = std::to_string(options.net_buffer_length);
}

bool save_backup_options(const TDumpOptionsForm& form, std::string& text, std::string& error)
{
    int32_t buffer = 0, rows = 0;
    // Both edits are validated first, so after a failure `text` is unchanged.
    if (!text_to_int(form.buffer_text, buffer)) {
        error = invalid_integer_text(form.buffer_text);
        return false;
    }
    if (!text_to_int(form.rows_text, rows)) {
        error = invalid_integer_text(form.rows_text);
        return false;
    }
    text = dump_options_text(option_mask(form), buffer, rows);
    return true;
}
