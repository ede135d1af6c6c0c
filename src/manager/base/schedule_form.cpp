/*
 * Converts the schedule panel's state to and from the schedule XML and checks it before saving. A
 * position in the type list maps to a type code through kItemCodes. Weekdays are stored as a
 * string of digits, and months and month days as comma-framed number lists. load_schedule
 * unescapes the text and falls back to a default for each missing element. It reports unreadable
 * or partly bad input through TScheduleLoad. validate_schedule runs the panel's own checks, then
 * has PraseSchedule parse the XML that save_schedule would write.
 */
#include "manager/base/schedule_form.h"

#include <memory>
#include <stdexcept>

#include "manager/base/manager_texts.h"
#include "platform/text_utils.h"
#include "platform/xml_utils.h"
#include "schedule/schefunction.h"

namespace {

// Type list item -> type code.
constexpr int32_t kItemCodes[kScheduleItemCount] = {kScheduleOnce, kScheduleDaily, kScheduleWeekly, kScheduleMonthly,
                                                    kScheduleStartupDelay};

// "," then each chosen number and ","; "," when none is chosen.
template <size_t N>
std::string number_list(const std::array<bool, N>& chosen)
{
    // Choosing months 1 and 3 gives ",1,3,". The commas around each number let read_number_list
    // look for ",1," without matching inside ",11,".
    std::string list = ",";
    for (size_t i = 0; i < N; ++i)
        if (chosen[i]) list += std::to_string(i + 1) + ",";
    return list;
}

template <size_t N>
void read_number_list(const std::string& list, std::array<bool, N>& chosen)
{
    // Numbers above N in the list are ignored, and a list without any ",n," clears every entry.
    for (size_t i = 0; i < N; ++i) chosen[i] = list.find("," + std::to_string(i + 1) + ",") != std::string::npos;
}

template <size_t N>
bool any(const std::array<bool, N>& chosen)
{
    for (bool c : chosen)
        if (c) return true;
    return false;
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a replacement that contains `from` is not
    // scanned again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Texts stored by older writers carry escaped quotes and literal "\r\n" pairs.
std::string unescaped(std::string text)
{
    replace_all(text, "\\\"", "\"");
    // The literal pairs are removed entirely, not turned into line breaks.
    replace_all(text, "\\r\\n", "");
    return text;
}

bool read_date(const std::string& text, TDateTime& date)
{
    try {
        return parse_date(text, date);
    } catch (const std::exception&) {
        return false;  // three numbers that form no date
    }
}

}  // namespace

int32_t schedule_type_code(int item)
{
    // An item outside the list maps to the weekly code, and schedule_type_item maps an unknown
    // code to the weekly item.
    return item >= 0 && item < kScheduleItemCount ? kItemCodes[item] : kScheduleWeekly;
}

int schedule_type_item(int32_t code)
{
    for (int item = 0; item < kScheduleItemCount; ++item)
        if (kItemCodes[item] == code) return item;
    return kItemWeekly;
}

TScheduleForm::TScheduleForm(TDateTime now)
    : start_date(DateOf(now)), start_time(TimeOf(now)), until(EncodeTime(23, 59, 59))
{
    weekdays.fill(true);
}

std::string save_schedule(const TScheduleForm& form)
{
    std::string weekdays;
    for (size_t i = 0; i < form.weekdays.size(); ++i)
        if (form.weekdays[i]) weekdays += kWeekdayDigits[i];
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("schedule");
    xml_add_text_child(root, "type", std::to_string(schedule_type_code(form.type_item)));
    xml_add_text_child(root, "date", FormatDateTime("yyyy-mm-dd", form.start_date));
    xml_add_text_child(root, "time", FormatDateTime("hh:nn:ss", form.start_time));
    xml_add_text_child(root, "delay", form.delay);
    xml_add_text_child(root, "weekdays", weekdays);
    xml_add_text_child(root, "months", number_list(form.months));
    xml_add_text_child(root, "monthdays", number_list(form.monthdays));
    xml_add_text_child(root, "repeat", form.repeat ? "1" : "0");
    xml_add_text_child(root, "every", form.every);
    xml_add_text_child(root, "until", FormatDateTime("hh:nn:ss", form.until));
    xml_add_text_child(root, "pause", form.pause ? "1" : "0");
    return xml_document_text(doc);
}

TScheduleLoad load_schedule(const std::string& text, TScheduleForm& form)
{
    TScheduleLoad load;
    if (text.empty()) return load;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(unescaped(text).c_str());
    const pugi::xml_node root = doc.document_element();
    // Both a parse failure and a document without a root element fail the load; the message names
    // whichever happened.
    if (!parsed || !root) {
        load.loaded = false;
        load.message = std::string(mtext::kScheduleUnreadable) +
                       (parsed ? "No document element" : parsed.description());
        return load;
    }
    const auto child = [&root](const char* name, const char* default_text) {
        return xml_child_text(root, name, default_text);
    };
    // A missing type element reads as "2". A type that is not an integer fails the load before any
    // field of the form changes.
    const std::string type = child("type", "2");
    int32_t code = 0;
    if (!text_to_int(type, code)) {
        load.loaded = false;
        load.message = mtext::kScheduleUnreadable + invalid_integer_text(type);
        return load;
    }
    form.type_item = schedule_type_item(code);

    const std::string date = child("date", "");
    TDateTime value = 0;
    // A bad date keeps the form's start date and only adds a message; loading goes on and loaded
    // is not cleared.
    if (read_date(date, value))
        form.start_date = DateOf(value);
    else
        load.message = mtext::kScheduleBadDate + date + "\r\n" + mtext::kScheduleBadDateHint;
    // An unreadable time keeps the form's current start time, and an unreadable until time below
    // does the same.
    if (parse_date_time(child("time", ""), value)) form.start_time = TimeOf(value);
    form.delay = child("delay", "10");
    const std::string weekdays = child("weekdays", "10");
    for (size_t i = 0; i < form.weekdays.size(); ++i)
        form.weekdays[i] = weekdays.find(kWeekdayDigits[i]) != std::string::npos;
    read_number_list(child("months", ",1,2,3,4,5,6,7,8,9,10,11,12,"), form.months);
    read_number_list(child("monthdays", ",1,"), form.monthdays);
    form.repeat = child("repeat", "0") == "1";
    form.every = child("every", "10");
    if (parse_date_time(child("until", ""), value)) form.until = TimeOf(value);
    form.pause = child("pause", "0") == "1";
    return load;
}

std::optional<std::string> validate_schedule(const TScheduleForm& form)
{
    int32_t number = 0;
    // Each check applies only to the selected type; the values of the other types' sections are
    // not checked.
    if (form.type_item == kItemWeekly && !any(form.weekdays)) return mtext::kScheduleNoWeekday;
    if (form.type_item == kItemMonthly && !any(form.months)) return mtext::kScheduleNoMonth;
    if (form.type_item == kItemMonthly && !any(form.monthdays)) return mtext::kScheduleNoMonthDay;
    if (form.type_item == kItemStartupDelay && !text_to_int(form.delay, number)) return mtext::kScheduleBadDelay;
    // The repeat interval is checked whenever repeat is on, whatever the type.
    if (form.repeat && !text_to_int(form.every, number)) return mtext::kScheduleBadEvery;
    std::unique_ptr<SCHE_ITEM> item;
    std::string error;
    // The scheduler's parser reads the very XML that would be saved, so anything it rejects fails
    // validation with the parser's own message.
    if (PraseSchedule(0, save_schedule(form), item, error)) return std::nullopt;
    return error;
}
