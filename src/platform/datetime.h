#pragma once
// TDateTime as the rest of the system knows it: days since 1899-12-30 00:00 local
// time, the fraction being the time of day. Catalogue dates, schedule times and log
// times all pass through here so that every text form is locale-independent.
#include <cstdint>
#include <ctime>
#include <string>

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

TDateTime Now();
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(const DateTimeParts& parts);
DateTimeParts DecodeDateTime(TDateTime value);
bool IsValidDate(int year, int month, int day);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Sunday .. 7 = Saturday, as the platform numbered them.
int DayOfWeek(TDateTime value);
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

TDateTime DateTimeFromUnix(std::time_t t);  // local time
std::time_t UnixFromDateTime(TDateTime value);

// Patterns of the platform's formatter: yyyy yy m mm d dd h hh n nn s ss z zzz;
// "m"/"mm" right after an hour token means minutes. Other characters are copied.
std::string FormatDateTime(const std::string& pattern, TDateTime value);
// "YYYY-MM-DD HH:MM:SS", the one form of catalogue dates and log times.
std::string DateTimeText(TDateTime value);
// Reads "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD"); false for anything else.
bool ParseDateTimeText(const std::string& text, TDateTime& value);
