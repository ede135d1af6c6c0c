#pragma once
// The schedule panel without its controls: the panel's state, the schedule XML it
// writes, its own reading of a stored XML (defaults and unescaping of its own), and
// its checks. What the XML means and when a job runs is the schedule model's.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/datetime.h"

// Items of the type list, in the panel's order (not the order of the codes).
enum TScheduleItem { kItemOnce, kItemDaily, kItemWeekly, kItemMonthly, kItemStartupDelay, kScheduleItemCount };

// Code of a type list item; a list without selection (-1) reads as weekly.
int32_t schedule_type_code(int item);
// Item of a stored code; a code outside 0-4 selects weekly.
int schedule_type_item(int32_t code);

// The weekday boxes stand Monday to Sunday; these are their digits (1 is Sunday).
inline constexpr char kWeekdayDigits[8] = "2345671";
// Day 32 of the month day list stands for the last day of the month.
inline constexpr int kMonthDayCount = 32;

struct TScheduleForm {
    // A new job: weekly on every weekday, starting `now`, no repeat.
    explicit TScheduleForm(TDateTime now = Now());

    int type_item = kItemWeekly;
    TDateTime start_date = 0;                      // the date part counts
    TDateTime start_time = 0;                      // the time of day counts
    std::string delay = "1";                       // as typed
    std::array<bool, 7> weekdays{};                // Monday .. Sunday
    std::array<bool, 12> months{};                 // January .. December
    std::array<bool, kMonthDayCount> monthdays{};  // day 1 .. 31, then the last day
    bool repeat = false;
    std::string every = "10";  // as typed
    TDateTime until = 0;       // the time of day counts
    bool pause = false;
};

// Every element whatever the type, so hidden areas keep their state.
std::string save_schedule(const TScheduleForm& form);

struct TScheduleLoad {
    bool loaded = true;   // false: the text was no schedule and the form is unchanged
    std::string message;  // to show, also when loaded (a date that did not convert)
};
// An empty text changes nothing.
TScheduleLoad load_schedule(const std::string& text, TScheduleForm& form);

// The panel's checks in its order, then the service's own parser on the text
// that would be saved, so a schedule the service would reject is never stored as
// valid. The first failing message, or nothing.
std::optional<std::string> validate_schedule(const TScheduleForm& form);
