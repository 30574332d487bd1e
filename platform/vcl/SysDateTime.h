// The class library's date and time: a double counting days since
// 1899-12-30, its fraction being the time of day. Now() reads an
// exchangeable clock, so that tests can set the time.
#pragma once
#include <functional>

#include "AnsiString.h"
#include "Exceptions.h"

class TDateTime {
public:
    enum TDateTimeFlag { Date, Time, DateTime };

    TDateTime() = default;
    TDateTime(double value) : Val(value) {}
    TDateTime(int value) : Val(value) {}
    // EConvertError for a day that does not exist.
    TDateTime(unsigned short year, unsigned short month, unsigned short day);
    // EConvertError for a time outside the day.
    TDateTime(unsigned short hour, unsigned short minute, unsigned short second, unsigned short msec);
    // Parses with StrToDate / StrToTime / StrToDateTime.
    TDateTime(const AnsiString& text, TDateTimeFlag flag = DateTime);

    static TDateTime CurrentDate();
    static TDateTime CurrentTime();
    static TDateTime CurrentDateTime();

    operator double() const { return Val; }

    AnsiString DateString() const;      // ShortDateFormat
    AnsiString TimeString() const;      // LongTimeFormat
    AnsiString DateTimeString() const;  // as DateTimeToStr
    AnsiString FormatString(const AnsiString& format) const;
    void DecodeDate(unsigned short* year, unsigned short* month, unsigned short* day) const;
    void DecodeTime(unsigned short* hour, unsigned short* minute, unsigned short* second,
                    unsigned short* msec) const;
    int DayOfWeek() const;  // 1 = Sunday .. 7 = Saturday

    TDateTime& operator+=(const TDateTime& rhs) { Val += rhs.Val; return *this; }
    TDateTime& operator+=(double rhs) { Val += rhs; return *this; }
    TDateTime& operator+=(int rhs) { Val += rhs; return *this; }
    TDateTime& operator-=(const TDateTime& rhs) { Val -= rhs.Val; return *this; }
    TDateTime& operator-=(double rhs) { Val -= rhs; return *this; }
    TDateTime& operator-=(int rhs) { Val -= rhs; return *this; }
    TDateTime& operator++() { Val += 1; return *this; }
    TDateTime& operator--() { Val -= 1; return *this; }

    TDateTime operator+(const TDateTime& rhs) const { return Val + rhs.Val; }
    TDateTime operator+(double rhs) const { return Val + rhs; }
    TDateTime operator+(int rhs) const { return Val + rhs; }
    TDateTime operator-(const TDateTime& rhs) const { return Val - rhs.Val; }
    TDateTime operator-(double rhs) const { return Val - rhs; }
    TDateTime operator-(int rhs) const { return Val - rhs; }

    bool operator==(const TDateTime& rhs) const { return Val == rhs.Val; }
    bool operator!=(const TDateTime& rhs) const { return Val != rhs.Val; }
    bool operator<(const TDateTime& rhs) const { return Val < rhs.Val; }
    bool operator>(const TDateTime& rhs) const { return Val > rhs.Val; }
    bool operator<=(const TDateTime& rhs) const { return Val <= rhs.Val; }
    bool operator>=(const TDateTime& rhs) const { return Val >= rhs.Val; }
    bool operator==(double rhs) const { return Val == rhs; }
    bool operator!=(double rhs) const { return Val != rhs; }
    bool operator<(double rhs) const { return Val < rhs; }
    bool operator>(double rhs) const { return Val > rhs; }
    bool operator<=(double rhs) const { return Val <= rhs; }
    bool operator>=(double rhs) const { return Val >= rhs; }
    bool operator==(int rhs) const { return Val == rhs; }
    bool operator!=(int rhs) const { return Val != rhs; }
    bool operator<(int rhs) const { return Val < rhs; }
    bool operator>(int rhs) const { return Val > rhs; }
    bool operator<=(int rhs) const { return Val <= rhs; }
    bool operator>=(int rhs) const { return Val >= rhs; }

    double Val = 0.0;
};

// ---- The clock ----
// Where Now() takes the time from. An empty source restores the system
// clock (local time, to the millisecond).
typedef std::function<TDateTime()> TNowSource;
void SetNowSource(TNowSource source);
// The system clock itself, whatever source is installed.
TDateTime SystemNow();

TDateTime Now();
TDateTime Date();  // Now() without its time
TDateTime Time();  // Now() without its date

// ---- Waiting ----
// Where Sleep waits. An empty source waits on the system clock; a test
// clock installs one that moves the clock instead, so that pacing is
// tested without sleeping.
typedef std::function<void(unsigned ms)> TSleepSource;
void SetSleepSource(TSleepSource source);
// Blocks the calling thread for ms milliseconds (of the clock in force).
void Sleep(unsigned ms);

// ---- Encoding and decoding ----
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);  // 0 for a month outside 1..12
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);                // EConvertError
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // EConvertError
void DecodeDate(const TDateTime& value, unsigned short& year, unsigned short& month, unsigned short& day);
void DecodeTime(const TDateTime& value, unsigned short& hour, unsigned short& minute, unsigned short& second,
                unsigned short& msec);
int DayOfWeek(const TDateTime& value);  // 1 = Sunday .. 7 = Saturday
// The same time of day, months later (or earlier); the day is cut to the
// length of the new month.
TDateTime IncMonth(const TDateTime& value, int months = 1);
TDateTime IncDay(const TDateTime& value, int days = 1);
TDateTime IncHour(const TDateTime& value, long long hours = 1);
TDateTime IncMinute(const TDateTime& value, long long minutes = 1);
TDateTime IncSecond(const TDateTime& value, long long seconds = 1);

// ---- Text ----
// The formats and names of the system's (Japanese) locale.
extern char DateSeparator;
extern char TimeSeparator;
extern AnsiString ShortDateFormat;
extern AnsiString LongDateFormat;
extern AnsiString ShortTimeFormat;
extern AnsiString LongTimeFormat;
extern AnsiString TimeAMString;
extern AnsiString TimePMString;
extern AnsiString ShortMonthNames[12];
extern AnsiString LongMonthNames[12];
extern AnsiString ShortDayNames[7];  // Sunday first
extern AnsiString LongDayNames[7];

// Format letters, case-insensitive: c, d dd ddd dddd ddddd dddddd, m mm mmm
// mmmm (minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt,
// am/pm a/p ampm, "/" and ":" as the locale's separators, text in single or
// double quotes as it is. Double-byte characters are copied unchanged.
AnsiString FormatDateTime(const AnsiString& format, const TDateTime& value);
AnsiString DateTimeToStr(const TDateTime& value);  // the time left out at midnight
AnsiString DateToStr(const TDateTime& value);
AnsiString TimeToStr(const TDateTime& value);
// Dates in the order of ShortDateFormat with DateSeparator (the year may be
// left out, a two-digit year lies within 50 years of now), times as
// h:n[:s[.z]] with an optional AM/PM mark. EConvertError when invalid.
TDateTime StrToDate(const AnsiString& text);
TDateTime StrToTime(const AnsiString& text);
TDateTime StrToDateTime(const AnsiString& text);
TDateTime StrToDateTimeDef(const AnsiString& text, const TDateTime& defaultValue);
