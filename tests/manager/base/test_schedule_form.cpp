// The schedule panel without a display: the XML it writes and reads, its checks,
// and agreement with the service's own parser and next-run computation.
#include "manager/base/schedule_form.h"
#include "schedule/schefunction.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <memory>

namespace {

// Tests the schedule panel's display-free logic against the service's parser. save_schedule writes
// one element per field under a schedule root, and load_schedule reads such text into a
// TScheduleForm, reporting whether it was usable plus any message. validate_schedule runs the
// panel's own checks, then hands the saved XML to the service parser. type_item is a list position
// that schedule_type_code maps to the stored type number and schedule_type_item maps back. Every
// form is built from a fixed now that supplies its default date and time, and the at helper turns
// fixed texts into TDateTime, failing the test on text that does not parse.
TDateTime at(const char* text)
{
    TDateTime value = 0;
    EXPECT_TRUE(ParseDateTimeText(text, value)) << text;
    return value;
}

// Wednesday.
const TDateTime kNow = at("2026-03-04 09:00:00") + EncodeTime(0, 0, 0, 250);

// Checks the root is named schedule and maps each child to its text; a repeated element name would
// keep only its last text.
std::map<std::string, std::string> elements(const std::string& xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    EXPECT_STREQ(doc.document_element().name(), "schedule");
    std::map<std::string, std::string> values;
    for (pugi::xml_node child : doc.document_element().children()) values[child.name()] = child.text().get();
    return values;
}

// Dates are compared by day and times to whole seconds, so sub-second parts such as now's 250 ms
// are ignored.
void expect_same(const TScheduleForm& a, const TScheduleForm& b, const std::string& what)
{
    EXPECT_EQ(a.type_item, b.type_item) << what;
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", a.start_date), FormatDateTime("yyyy-mm-dd", b.start_date)) << what;
    EXPECT_EQ(FormatDateTime("hh:nn:ss", a.start_time), FormatDateTime("hh:nn:ss", b.start_time)) << what;
    EXPECT_EQ(a.delay, b.delay) << what;
    EXPECT_EQ(a.weekdays, b.weekdays) << what;
    EXPECT_EQ(a.months, b.months) << what;
    EXPECT_EQ(a.monthdays, b.monthdays) << what;
    EXPECT_EQ(a.repeat, b.repeat) << what;
    EXPECT_EQ(a.every, b.every) << what;
    EXPECT_EQ(FormatDateTime("hh:nn:ss", a.until), FormatDateTime("hh:nn:ss", b.until)) << what;
    EXPECT_EQ(a.pause, b.pause) << what;
}

// One form per type list item, each with the states of its hidden areas set too.
std::vector<TScheduleForm> forms_of_every_type()
{
    std::vector<TScheduleForm> forms;
    for (int item = 0; item < kScheduleItemCount; ++item) {
        TScheduleForm form(kNow);
        form.type_item = item;
        form.start_date = at("2026-05-17 00:00:00");
        form.start_time = EncodeTime(6, 5, 4);
        // Each item also sets the fields its type hides: a distinct delay and every, months item
        // and December, month days item*3 and the last slot 31, repeat on odd items and pause only
        // for daily, so a round trip dropping hidden fields would show.
        form.delay = std::to_string(item + 2);
        form.weekdays = {item % 2 == 0, true, false, false, true, false, true};
        form.months[item] = form.months[11] = true;
        form.monthdays[item * 3] = form.monthdays[31] = true;
        form.repeat = item % 2 == 1;
        form.every = std::to_string(15 * (item + 1));
        form.until = EncodeTime(20, 30, 0);
        form.pause = item == kItemDaily;
        forms.push_back(form);
    }
    return forms;
}

}  // namespace

TEST(ScheduleForm, NewJobWritesEveryElement)
{
    // A fresh form writes type 2 for weekly, now's date and its time cut to seconds, all seven
    // weekday digits, and empty month and month-day lists as a lone comma.
    const TScheduleForm form(kNow);
    const std::map<std::string, std::string> expected = {
        {"type", "2"},           {"date", "2026-03-04"}, {"time", "09:00:00"}, {"delay", "1"},
        {"weekdays", "2345671"}, {"months", ","},        {"monthdays", ","},   {"repeat", "0"},
        {"every", "10"},         {"until", "23:59:59"},  {"pause", "0"},
    };
    const std::string xml = save_schedule(form);
    EXPECT_EQ(elements(xml), expected);
    // Written in the panel's order.
    EXPECT_LT(xml.find("<type>"), xml.find("<date>"));
    EXPECT_LT(xml.find("<until>"), xml.find("<pause>"));
}

TEST(ScheduleForm, TypeItemsAndCodes)
{
    // List positions 0 to 4 map to codes 0, 1, 2, 4, 3, so items 3 and 4 swap codes; an invalid
    // item stores 2, and every unknown code loads as the weekly item.
    const int codes[kScheduleItemCount] = {0, 1, 2, 4, 3};
    for (int item = 0; item < kScheduleItemCount; ++item) {
        EXPECT_EQ(schedule_type_code(item), codes[item]);
        EXPECT_EQ(schedule_type_item(codes[item]), item);
    }
    EXPECT_EQ(schedule_type_code(-1), 2);
    for (int32_t other : {-1, 5, 9}) EXPECT_EQ(schedule_type_item(other), kItemWeekly) << other;
}

TEST(ScheduleForm, EveryTypeRoundTrips)
{
    for (const TScheduleForm& form : forms_of_every_type()) {
        const std::string xml = save_schedule(form);
        TScheduleForm loaded(at("2001-01-01 01:01:01"));
        const TScheduleLoad load = load_schedule(xml, loaded);
        EXPECT_TRUE(load.loaded) << xml;
        EXPECT_EQ(load.message, "") << xml;
        expect_same(loaded, form, xml);
    }
}

TEST(ScheduleForm, MonthlyJanuaryAndTheLastDay)
{
    TScheduleForm form(kNow);
    form.type_item = kItemMonthly;
    form.months[0] = true;
    form.monthdays[31] = true;
    const auto values = elements(save_schedule(form));
    EXPECT_EQ(values.at("type"), "4");
    // January is stored 1-based as ,1, and the last-day slot, index 31, as ,32, with commas around
    // each list.
    EXPECT_EQ(values.at("months"), ",1,");
    EXPECT_EQ(values.at("monthdays"), ",32,");
}

TEST(ScheduleForm, LoadsStoredTexts)
{
    using Weekdays = std::array<bool, 7>;
    // Weekday digits 1 and 7 set indexes 6 and 5, digit 2 index 0, and digit 3 index 1. A missing
    // weekdays element leaves only index 6. A date that cannot be used keeps now's date while a
    // valid time still loads, and the same message covers bad format and impossible day.
    const struct {
        const char* what;
        const char* stored;
        int type_item;
        Weekdays weekdays;
        const char* start;  // date and time the form shows afterwards
        const char* message;
    } cases[] = {
        {"weekdays 17",
         "<schedule><type>2</type><date>2026-01-02</date><time>07:08:09</time><weekdays>17</weekdays></schedule>",
         kItemWeekly,
         {false, false, false, false, false, true, true},
         "2026-01-02 07:08:09",
         ""},
        {"no weekdays element: Sunday",
         "<schedule><type>1</type><date>2026/1/2</date><time>7:08</time></schedule>",
         kItemDaily,
         {false, false, false, false, false, false, true},
         "2026-01-02 07:08:00",
         ""},
        {"type 3",
         "<s><type>3</type><date>2026-01-02</date><time>07:08:09</time></s>",
         kItemStartupDelay,
         {false, false, false, false, false, false, true},
         "2026-01-02 07:08:09",
         ""},
        {"type 9",
         "<s><type>9</type><date>2026-01-02</date><time>07:08:09</time><weekdays>2</weekdays></s>",
         kItemWeekly,
         {true, false, false, false, false, false, false},
         "2026-01-02 07:08:09",
         ""},
        {"escaped quotes and literal line breaks",
         "<?xml version=\\\"1.0\\\"?>\\r\\n<schedule><type>4</type>\\r\\n<date>2026-01-02</date><time>07:08:09</time>"
         "<weekdays>7</weekdays></schedule>",
         kItemMonthly,
         {false, false, false, false, false, true, false},
         "2026-01-02 07:08:09",
         ""},
        {"date that does not convert",
         "<s><date>02.01.2026</date><time>nonsense</time><weekdays>3</weekdays></s>",
         kItemWeekly,
         {false, true, false, false, false, false, false},
         "2026-03-04 09:00:00",
         "Failed to convert string to a date : string=02.01.2026\r\nPlease change the system format to yyyy/mm/dd and "
         "try it once again."},
        {"date that does not exist",
         "<s><date>2026-02-30</date><time>10:00:00</time><weekdays>3</weekdays></s>",
         kItemWeekly,
         {false, true, false, false, false, false, false},
         "2026-03-04 10:00:00",
         "Failed to convert string to a date : string=2026-02-30\r\nPlease change the system format to yyyy/mm/dd and "
         "try it once again."},
    };
    for (const auto& c : cases) {
        TScheduleForm form(kNow);
        const TScheduleLoad load = load_schedule(c.stored, form);
        EXPECT_TRUE(load.loaded) << c.what;
        EXPECT_EQ(load.message, c.message) << c.what;
        EXPECT_EQ(form.type_item, c.type_item) << c.what;
        EXPECT_EQ(form.weekdays, c.weekdays) << c.what;
        EXPECT_EQ(DateTimeText(form.start_date + form.start_time), c.start) << c.what;
    }
}

TEST(ScheduleForm, MissingElementsTakeThePanelsDefaults)
{
    // repeat and pause start true so the test shows missing elements reset them; months come back
    // all selected and month days only the first, unlike a new form's empty lists.
    TScheduleForm form(kNow);
    form.repeat = true;
    form.pause = true;
    load_schedule("<schedule/>", form);
    EXPECT_EQ(form.type_item, kItemWeekly);
    EXPECT_EQ(form.delay, "10");
    EXPECT_EQ(form.every, "10");
    EXPECT_FALSE(form.repeat);
    EXPECT_FALSE(form.pause);
    std::array<bool, 12> all_months;
    all_months.fill(true);
    EXPECT_EQ(form.months, all_months);
    std::array<bool, kMonthDayCount> first_day{};
    first_day[0] = true;
    EXPECT_EQ(form.monthdays, first_day);
    EXPECT_EQ(FormatDateTime("hh:nn:ss", form.until), "23:59:59");  // an until that does not parse leaves it
}

TEST(ScheduleForm, TextsThatAreNoScheduleChangeNothing)
{
    const struct {
        const char* stored;
        const char* message;
    } cases[] = {
        {"<schedule><type>x</type><pause>1</pause></schedule>", "'x' is not a valid integer value"},
        {"<schedule><type>1", ""},
        {"plain words", ""},
    };
    // The message says what could not be read, before the reader's reason.
    const std::string unreadable = "The schedule of this job cannot be read : ";
    // Each text is refused: loaded is false, the message has the fixed prefix plus a reason, and
    // the form still equals a fresh one.
    for (const auto& c : cases) {
        TScheduleForm form(kNow);
        const TScheduleLoad load = load_schedule(c.stored, form);
        EXPECT_FALSE(load.loaded) << c.stored;
        EXPECT_EQ(load.message.rfind(unreadable, 0), 0u) << load.message;
        EXPECT_GT(load.message.size(), unreadable.size()) << c.stored;
        if (*c.message) {
            EXPECT_EQ(load.message, unreadable + c.message);
        }
        expect_same(form, TScheduleForm(kNow), c.stored);
    }
    TScheduleForm form(kNow);
    // Empty text counts as loaded and leaves the form as constructed.
    EXPECT_TRUE(load_schedule("", form).loaded);
    expect_same(form, TScheduleForm(kNow), "empty");
}

TEST(ScheduleForm, ChecksInThePanelsOrderThenTheServiceParser)
{
    // Panel checks apply only to the visible type: weekdays for weekly, month then day for
    // monthly, an integer delay for startup delay, then an integer every when repeat is on. Hidden
    // fields still reach the service parser, so an unreadable hidden delay or every fails with the
    // parser's message; zero and negative minutes pass both steps.
    const struct {
        const char* what;
        std::function<void(TScheduleForm&)> change;
        const char* error;  // empty: valid
    } cases[] = {
        {"new job", [](TScheduleForm&) {}, ""},
        {"weekly without a weekday", [](TScheduleForm& f) { f.weekdays.fill(false); }, "Please select a weekday."},
        {"monthly without a month",
         [](TScheduleForm& f) {
             f.type_item = kItemMonthly;
             f.delay = "abc";
         },
         "Please select a month."},
        {"monthly without a day",
         [](TScheduleForm& f) {
             f.type_item = kItemMonthly;
             f.months[3] = true;
         },
         "Please select a month day."},
        {"startup delay not a number",
         [](TScheduleForm& f) {
             f.type_item = kItemStartupDelay;
             f.delay = "1.5";
             f.repeat = true;
             f.every = "x";
         },
         "Please input a valid minute number for Startup delay schedule. "},
        {"repeat every not a number",
         [](TScheduleForm& f) {
             f.repeat = true;
             f.every = "";
         },
         "Please input a valid minute number for repeat schedule. "},
        {"zero and negative minutes pass",
         [](TScheduleForm& f) {
             f.type_item = kItemStartupDelay;
             f.delay = "-5";
             f.repeat = true;
             f.every = "0";
         },
         ""},
        {"hidden delay the service cannot read", [](TScheduleForm& f) { f.delay = "abc"; },
         "Failed to PraseSchedule schedule , error='abc' is not a valid integer value"},
        {"every without repeat the service cannot read", [](TScheduleForm& f) { f.every = "abc"; },
         "Failed to PraseSchedule schedule , error='abc' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        TScheduleForm form(kNow);
        c.change(form);
        const std::optional<std::string> error = validate_schedule(form);
        // Both presence and text are compared, so a valid form must return nothing, not an empty
        // message.
        EXPECT_EQ(!error, std::string(c.error).empty()) << c.what;
        EXPECT_EQ(error.value_or(""), c.error) << c.what;
    }
}

TEST(ScheduleForm, EditorAndServiceAgreeOnTheNextRun)
{
    // Daily from 08:00 every 45 minutes until 10:00 runs at 08:00, 08:45 and 09:30; now is just
    // past 09:00, so 09:30. Weekend days from a Wednesday give that week's Saturday. January's
    // last day has already passed, so the following January's 31st comes next, and February's
    // last-day slot resolves to the 28th.
    const struct {
        const char* what;
        std::function<void(TScheduleForm&)> change;
        const char* next;
    } cases[] = {
        {"once tomorrow",
         [](TScheduleForm& f) {
             f.type_item = kItemOnce;
             f.start_date = at("2026-03-05 00:00:00");
             f.start_time = EncodeTime(10, 0, 0);
         },
         "2026-03-05 10:00:00"},
        {"daily with repeats",
         [](TScheduleForm& f) {
             f.type_item = kItemDaily;
             f.start_date = at("2026-01-01 00:00:00");
             f.start_time = EncodeTime(8, 0, 0);
             f.repeat = true;
             f.every = "45";
             f.until = EncodeTime(10, 0, 0);
         },
         "2026-03-04 09:30:00"},
        {"weekly on Saturday and Sunday",
         [](TScheduleForm& f) {
             f.start_date = at("2025-12-01 00:00:00");
             f.start_time = EncodeTime(7, 15, 0);
             f.weekdays = {false, false, false, false, false, true, true};
         },
         "2026-03-07 07:15:00"},
        {"monthly, January and the last day",
         [](TScheduleForm& f) {
             f.type_item = kItemMonthly;
             f.start_date = at("2025-01-01 00:00:00");
             f.start_time = EncodeTime(0, 30, 0);
             f.months[0] = true;
             f.monthdays[31] = true;
         },
         "2027-01-31 00:30:00"},
        {"monthly, February's last day",
         [](TScheduleForm& f) {
             f.type_item = kItemMonthly;
             f.start_date = at("2026-03-01 00:00:00");
             f.start_time = EncodeTime(23, 0, 0);
             f.months[1] = true;
             f.monthdays[31] = true;
         },
         "2027-02-28 23:00:00"},
    };
    for (const auto& c : cases) {
        TScheduleForm form(kNow);
        c.change(form);
        const std::optional<std::string> error = validate_schedule(form);
        ASSERT_TRUE(!error) << c.what << ": " << error.value_or("");
        const std::string xml = save_schedule(form);

        std::unique_ptr<SCHE_ITEM> item;
        std::string parse_error;
        // Any schedule the editor accepted must parse in the service.
        ASSERT_TRUE(PraseSchedule(7, xml, item, parse_error)) << c.what << ": " << parse_error;
        TDateTime next = 0;
        // TDateTime counts in days, so 1.0 / 24 places the second time one hour before now; the
        // next run must lie after now.
        calc_next_run_time(*item, kNow - 1.0 / 24, kNow, next);
        EXPECT_GT(signed_seconds_between(next, kNow), 0) << c.what;
        EXPECT_EQ(next_run_time_text(next), c.next) << c.what;
        // schedule_nextruntime_text is the editor's own computation, so equal texts show editor
        // and service agree.
        EXPECT_EQ(schedule_nextruntime_text(true, xml, kNow), c.next) << c.what;
    }
}

TEST(ScheduleForm, PausedAndStartupDelaySchedulesStoreNoTime)
{
    TScheduleForm form(kNow);
    form.pause = true;
    // A paused schedule gives the text Paused rather than a time, and a startup-delay schedule
    // gives an empty text.
    EXPECT_EQ(schedule_nextruntime_text(true, save_schedule(form), kNow), "Paused");
    form.pause = false;
    form.type_item = kItemStartupDelay;
    form.delay = "10";
    EXPECT_EQ(schedule_nextruntime_text(true, save_schedule(form), kNow), "");
}
