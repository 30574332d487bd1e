/*
 * Implements a date-time value counted in days from 1899-12-30, with the time of day as the
 * fraction, along with the clock, calendar arithmetic, formatting and parsing built on it.
 * Decoding goes through Split, which turns a value into whole days and milliseconds of the day,
 * and through the civil-date routines that convert day counts to and from year, month and day.
 * Compose and plain division build values back up. The current time comes from Now, which calls an
 * installed source if there is one and the system clock otherwise; Date, Time and the parsers'
 * default and two-digit years all read it. Formatting and parsing share the global separators,
 * format strings and AM/PM and name tables, so changing one of them changes both the output and
 * the input that is accepted.
 */
#include "SysDateTime.h"

#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "WinDefs.h"

namespace {

// Values are split and composed in whole milliseconds of this size, so any precision finer than
// one millisecond is rounded away.
constexpr long long MSecsPerDay = 86400000LL;

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day is the last day of its year, which is why
    // January and February belong to the year before. Tracing 1970-01-01: y 1969, era 4, yoe 369,
    // doy 306, doe 135080, and 4*146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil. The March-based month is mapped back, and January and February
// move into the following year.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// 1899-12-30 counted from 1970-01-01.
const long long EpochOffset = DaysFromCivil(1899, 12, 30);

// A value split into whole days (from 1899-12-30) and milliseconds of the
// day. A negative value's fraction is still the time of its day.
void Split(double value, long long& days, long long& msOfDay) {
    // A non-negative value is rounded to milliseconds as a whole, so a fraction that rounds up to
    // a full day rolls into the next day. For example, 1.5 gives days 1 and ms 43200000.
    if (value >= 0) {
        long long ms = std::llround(value * MSecsPerDay);
        days = ms / MSecsPerDay;
        msOfDay = ms % MSecsPerDay;
    } else {
        // A negative value keeps its truncated day and reads the size of the fraction as the time.
        // For example, -1.25 gives days -1 and 21600000 ms, which is 06:00.
        double whole = std::trunc(value);
        days = static_cast<long long>(whole);
        msOfDay = std::llround(std::fabs(value - whole) * MSecsPerDay);
        // The day was already taken from the truncated value, so a fraction that rounds to a whole
        // day is held at the last millisecond instead of changing the day.
        if (msOfDay >= MSecsPerDay) msOfDay = MSecsPerDay - 1;
    }
}

// A value from days and milliseconds, the inverse of Split.
double Compose(long long days, long long msOfDay) {
    double t = static_cast<double>(msOfDay) / MSecsPerDay;
    // Negative days subtract the time, mirroring Split: Compose(-1, 21600000) gives -1.25.
    return days >= 0 ? days + t : days - t;
}

// The source is a function-local static, so it exists before any caller uses it, whatever order
// the statics are built in. It stays empty until SetNowSource fills it.
TNowSource& NowSource() {
    static TNowSource source;
    return source;
}

TSleepSource& SleepSource() {
    static TSleepSource source;
    return source;
}

}  // namespace

// ---- TDateTime ----

TDateTime::TDateTime(unsigned short year, unsigned short month, unsigned short day)
    : Val(EncodeDate(year, month, day).Val) {}

// Both part-wise constructors go through the encode functions, so parts out of range throw
// EConvertError instead of producing a value.
TDateTime::TDateTime(unsigned short hour, unsigned short minute, unsigned short second, unsigned short msec)
    : Val(EncodeTime(hour, minute, second, msec).Val) {}

// Date reads the text as a date only and Time as a time only. Any other flag accepts a date, a
// time, or both.
TDateTime::TDateTime(const AnsiString& text, TDateTimeFlag flag) {
    switch (flag) {
    case Date: Val = StrToDate(text).Val; break;
    case Time: Val = StrToTime(text).Val; break;
    default: Val = StrToDateTime(text).Val; break;
    }
}

TDateTime TDateTime::CurrentDate() { return ::Date(); }
TDateTime TDateTime::CurrentTime() { return ::Time(); }
TDateTime TDateTime::CurrentDateTime() { return ::Now(); }
AnsiString TDateTime::DateString() const { return DateToStr(*this); }
AnsiString TDateTime::TimeString() const { return TimeToStr(*this); }
AnsiString TDateTime::DateTimeString() const { return DateTimeToStr(*this); }
AnsiString TDateTime::FormatString(const AnsiString& format) const { return FormatDateTime(format, *this); }

// Null pointers are skipped, so a caller can ask for only some of the parts.
void TDateTime::DecodeDate(unsigned short* year, unsigned short* month, unsigned short* day) const {
    unsigned short y, m, d;
    ::DecodeDate(*this, y, m, d);
    if (year) *year = y;
    if (month) *month = m;
    if (day) *day = d;
}

void TDateTime::DecodeTime(unsigned short* hour, unsigned short* minute, unsigned short* second,
                           unsigned short* msec) const {
    unsigned short h, n, s, z;
    ::DecodeTime(*this, h, n, s, z);
    if (hour) *hour = h;
    if (minute) *minute = n;
    if (second) *second = s;
    if (msec) *msec = z;
}

int TDateTime::DayOfWeek() const { return ::DayOfWeek(*this); }

// ---- The clock ----

void SetNowSource(TNowSource source) { NowSource() = std::move(source); }

// Returns local time. The calendar fields come from localtime_r, and the milliseconds, which
// to_time_t drops, come from the clock itself.
TDateTime SystemNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    // The remainder is negative for a clock reading before 1970, so it is brought back into
    // 0..999.
    long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    if (ms < 0) ms += 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    // EpochOffset is negative, so subtracting it makes the count start at 1899-12-30; 1970-01-01
    // gives 25569.
    long long days = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) - EpochOffset;
    long long msOfDay = ((tm.tm_hour * 60LL + tm.tm_min) * 60 + tm.tm_sec) * 1000 + ms;
    return Compose(days, msOfDay);
}

// An installed source takes precedence, which lets callers fix the time that everything in this
// file reads.
TDateTime Now() {
    const TNowSource& source = NowSource();
    return source ? source() : SystemNow();
}

void SetSleepSource(TSleepSource source) { SleepSource() = std::move(source); }

// An installed sleep source takes the call instead of blocking the thread.
void Sleep(unsigned ms) {
    const TSleepSource& source = SleepSource();
    if (source)
        source(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TDateTime Date() {
    long long days, ms;
    Split(Now().Val, days, ms);
    return static_cast<double>(days);
}

// Keeps only the time of day, which is never negative, even for a negative Now, by Split's rule.
TDateTime Time() {
    long long days, ms;
    Split(Now().Val, days, ms);
    return static_cast<double>(ms) / MSecsPerDay;
}

// ---- Encoding and decoding ----

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// A month outside 1..12 gives 0, so every day fails the check in TryEncodeDate.
int DaysInAMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Only years 1 to 9999 are accepted: 2024-02-29 passes and 2023-02-29 fails. The result is a whole
// day count with no fraction.
bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    result = static_cast<double>(DaysFromCivil(year, month, day) - EpochOffset);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return false;
    // Gives the fraction of a day: 12:00:00.000 is 43200000 ms, which is 0.5.
    result = static_cast<double>(((hour * 60LL + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime r;
    if (!TryEncodeTime(hour, minute, second, msec, r)) throw EConvertError("Invalid argument to time encode");
    return r;
}

// The date comes from Split's whole days, so a negative value's date is its truncated day, and the
// fraction never moves it.
void DecodeDate(const TDateTime& value, unsigned short& year, unsigned short& month, unsigned short& day) {
    long long days, ms;
    Split(value.Val, days, ms);
    int y, m, d;
    CivilFromDays(days + EpochOffset, y, m, d);
    year = static_cast<unsigned short>(y);
    month = static_cast<unsigned short>(m);
    day = static_cast<unsigned short>(d);
}

void DecodeTime(const TDateTime& value, unsigned short& hour, unsigned short& minute, unsigned short& second,
                unsigned short& msec) {
    long long days, ms;
    Split(value.Val, days, ms);
    // Peels units off the milliseconds of the day: 45296789 gives 789 ms, 56 s, 34 min and hour
    // 12.
    msec = static_cast<unsigned short>(ms % 1000);
    ms /= 1000;
    second = static_cast<unsigned short>(ms % 60);
    ms /= 60;
    minute = static_cast<unsigned short>(ms % 60);
    hour = static_cast<unsigned short>(ms / 60);
}

int DayOfWeek(const TDateTime& value) {
    long long days, ms;
    Split(value.Val, days, ms);
    // 1899-12-30 was a Saturday (7).
    long long d = (days + 6) % 7;
    // The remainder is negative before the epoch. Day -7 gives -1, corrected to 6, which returns 7
    // as day 0 does; day 1 returns 1.
    if (d < 0) d += 7;
    return static_cast<int>(d) + 1;
}

// Moves by whole months and keeps the time of day. A day past the end of the target month is
// clamped, so 2024-01-31 plus one month is 2024-02-29.
TDateTime IncMonth(const TDateTime& value, int months) {
    long long days, ms;
    Split(value.Val, days, ms);
    int y, m, d;
    CivilFromDays(days + EpochOffset, y, m, d);
    // Months are counted from year 0, so the division carries whole years. For example, 2024-12
    // plus 1 gives a total of 24300, which is year 2025, month 1.
    long long total = static_cast<long long>(y) * 12 + (m - 1) + months;
    y = static_cast<int>(total / 12);
    m = static_cast<int>(total % 12) + 1;
    if (d > DaysInAMonth(y, m)) d = DaysInAMonth(y, m);
    return Compose(DaysFromCivil(y, m, d) - EpochOffset, ms);
}

namespace {
// Adds on a flat millisecond scale, then splits back with floor division. Value 0 minus 1 ms gives
// a total of -1, which becomes day -1 and 86399999 ms, i.e. 1899-12-29 23:59:59.999.
TDateTime AddMSecs(const TDateTime& value, long long delta) {
    long long days, ms;
    Split(value.Val, days, ms);
    long long total = days * MSecsPerDay + ms + delta;
    long long d = total / MSecsPerDay;
    long long r = total % MSecsPerDay;
    if (r < 0) {
        r += MSecsPerDay;
        --d;
    }
    return Compose(d, r);
}
}  // namespace

TDateTime IncDay(const TDateTime& value, int days) { return AddMSecs(value, days * MSecsPerDay); }
TDateTime IncHour(const TDateTime& value, long long hours) { return AddMSecs(value, hours * 3600000LL); }
TDateTime IncMinute(const TDateTime& value, long long minutes) { return AddMSecs(value, minutes * 60000LL); }
TDateTime IncSecond(const TDateTime& value, long long seconds) { return AddMSecs(value, seconds * 1000LL); }

// ---- Text ----

char DateSeparator = '/';
// The separators replace '/' and ':' in formats and are what the parsers expect between numbers.
// ShortDateFormat also sets the order in which dates are read.
char TimeSeparator = ':';
AnsiString ShortDateFormat = "yyyy/mm/dd";
AnsiString LongDateFormat = "yyyy'年'm'月'd'日'";
AnsiString ShortTimeFormat = "h:nn";
AnsiString LongTimeFormat = "h:nn:ss";
// The ampm token writes these strings, and parsing tries them before the plain AM and PM marks.
AnsiString TimeAMString = "午前";
AnsiString TimePMString = "午後";
// Indexed by month - 1 and by DayOfWeek - 1.
AnsiString ShortMonthNames[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
AnsiString LongMonthNames[12] = {"1月", "2月", "3月", "4月",  "5月",  "6月",
                                  "7月", "8月", "9月", "10月", "11月", "12月"};
AnsiString ShortDayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};
AnsiString LongDayNames[7] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};

namespace {

// After a double-byte lead byte comes a trail byte, which must not be read as a format letter or a
// quote.
bool IsLead(unsigned char c) { return IsDBCSLeadByte(c); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Case-insensitive prefix match that fails instead of reading past the end of s.
bool StartsWithNoCase(const std::string& s, size_t i, const char* word) {
    for (size_t k = 0; word[k]; ++k)
        if (i + k >= s.size() || Upper(s[i + k]) != Upper(word[k])) return false;
    return true;
}

// value with at least digits digits, zeros in front ("%0*d").
void AppendNumber(std::string& out, int value, int digits) {
    // Negative values are handled here because the digit loop below only writes non-negative
    // numbers.
    if (value < 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", digits, value);
        out += buf;
        return;
    }
    // Written from the end (a date's numbers: no formatting call for each).
    char buf[16];
    char* end = buf + sizeof buf;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (end - p < digits && p > buf) *--p = '0';
    out.append(p, static_cast<size_t>(end - p));
}

// Holds the parts of a value decoded once for all tokens; midnight lets the c token leave out the
// time.
struct Fields {
    unsigned short year, month, day, hour, minute, second, msec;
    int dayOfWeek;
    bool midnight;
};

// Whether an AM/PM mark follows position i outside quotes.
bool HasAmPmAfter(const std::string& f, size_t i) {
    // Skips quoted text and double-byte pairs, so a mark inside quotes does not switch the hour to
    // the twelve-hour form.
    char quote = 0;
    for (; i < f.size(); ++i) {
        char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (IsLead(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") || StartsWithNoCase(f, i, "ampm"))
            return true;
    }
    return false;
}

// Writes literals as they are and letters as tokens, where a token's length is the run of the same
// letter in any case. The named formats c, ddddd, dddddd, t and tt recurse, and any depth beyond 2
// writes nothing, which stops a format that names itself.
void FormatInto(std::string& out, const std::string& f, const Fields& v, int depth) {
    if (depth > 2) return;
    bool lastWasHour = false;
    bool twelveHour = false;
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        // A lead byte is copied together with its trail byte. A lead byte at the very end falls
        // through as a plain character.
        if (IsLead(static_cast<unsigned char>(c)) && i + 1 < f.size()) {
            out += f.substr(i, 2);
            i += 2;
            continue;
        }
        char u = Upper(c);
        // The number of times the letter repeats from i.
        auto run = [&](size_t max) {
            size_t n = 1;
            while (i + n < f.size() && n < max && Upper(f[i + n]) == u) ++n;
            return n;
        };
        bool hourToken = false;
        switch (u) {
        case '\'':
        case '"': {
            // Quoted text is copied without its quotes, and an unclosed quote takes the rest of
            // the format.
            size_t end = f.find(c, i + 1);
            if (end == std::string::npos) end = f.size();
            out += f.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        case 'C':
            FormatInto(out, ShortDateFormat.std(), v, depth + 1);
            // At exact midnight, c writes the short date alone.
            if (!v.midnight) {
                out += ' ';
                FormatInto(out, LongTimeFormat.std(), v, depth + 1);
            }
            ++i;
            break;
        case 'D': {
            size_t n = run(6);
            // One or two letters give the day number, 3 and 4 give the short and long day names,
            // and 5 and 6 give the short and long date formats.
            if (n <= 2) AppendNumber(out, v.day, static_cast<int>(n));
            else if (n == 3) out += ShortDayNames[v.dayOfWeek - 1].std();
            else if (n == 4) out += LongDayNames[v.dayOfWeek - 1].std();
            else if (n == 5) FormatInto(out, ShortDateFormat.std(), v, depth + 1);
            else FormatInto(out, LongDateFormat.std(), v, depth + 1);
            i += n;
            break;
        }
        case 'M': {
            size_t n = run(4);
            // Right after an hour token, m means minutes, so "h:mm" writes minutes. Otherwise one
            // or two letters give the month number and 3 or 4 give its names.
            if (lastWasHour && n <= 2) AppendNumber(out, v.minute, static_cast<int>(n));
            else if (n <= 2) AppendNumber(out, v.month, static_cast<int>(n));
            else if (n == 3) out += ShortMonthNames[v.month - 1].std();
            else out += LongMonthNames[v.month - 1].std();
            i += n;
            break;
        }
        case 'Y': {
            size_t n = run(4);
            // One or two y's write the last two digits (2005 gives "05"); three or four write all
            // four digits.
            if (n <= 2) AppendNumber(out, v.year % 100, 2);
            else AppendNumber(out, v.year, 4);
            i += n;
            break;
        }
        case 'H': {
            size_t n = run(2);
            // The hour becomes twelve-hour only when an AM/PM mark comes later in the format. For
            // example, 13 in "h:nn am/pm" writes 1, and 0 writes 12.
            twelveHour = HasAmPmAfter(f, i + n);
            int h = v.hour;
            if (twelveHour) {
                h %= 12;
                if (h == 0) h = 12;
            }
            AppendNumber(out, h, static_cast<int>(n));
            i += n;
            hourToken = true;
            break;
        }
        case 'N': {
            size_t n = run(2);
            AppendNumber(out, v.minute, static_cast<int>(n));
            i += n;
            break;
        }
        case 'S': {
            size_t n = run(2);
            AppendNumber(out, v.second, static_cast<int>(n));
            i += n;
            break;
        }
        case 'Z': {
            size_t n = run(3);
            // z and zz write the milliseconds unpadded, while zzz pads them to three digits: 5 ms
            // gives "5" and "005".
            AppendNumber(out, v.msec, n >= 3 ? 3 : 1);
            i += n;
            break;
        }
        case 'T': {
            size_t n = run(2);
            FormatInto(out, (n == 1 ? ShortTimeFormat : LongTimeFormat).std(), v, depth + 1);
            i += n;
            break;
        }
        case 'A': {
            bool pm = v.hour >= 12;
            // The case of the mark's first letter sets the case of the output: am/pm writes pm and
            // AM/PM writes PM. ampm writes the configured strings, and a lone a is a literal.
            if (StartsWithNoCase(f, i, "am/pm")) {
                bool lower = f[i] == 'a';
                out += pm ? (lower ? "pm" : "PM") : (lower ? "am" : "AM");
                i += 5;
            } else if (StartsWithNoCase(f, i, "a/p")) {
                bool lower = f[i] == 'a';
                out += pm ? (lower ? 'p' : 'P') : (lower ? 'a' : 'A');
                i += 3;
            } else if (StartsWithNoCase(f, i, "ampm")) {
                out += (pm ? TimePMString : TimeAMString).std();
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        case '/':
            out += DateSeparator;
            ++i;
            break;
        case ':':
            out += TimeSeparator;
            ++i;
            break;
        default:
            out += c;
            ++i;
            break;
        }
        // "m" after an hour is the minutes, also across separators.
        if (hourToken) lastWasHour = true;
        else if (u == 'M' || u == 'N' || u == 'D' || u == 'Y' || u == 'S' || u == 'Z' || u == 'T' || u == 'C')
            lastWasHour = false;
    }
}

}  // namespace

// An empty format means "c", so the date is shown, plus the time unless it is midnight.
AnsiString FormatDateTime(const AnsiString& format, const TDateTime& value) {
    Fields v{};
    DecodeDate(value, v.year, v.month, v.day);
    DecodeTime(value, v.hour, v.minute, v.second, v.msec);
    v.dayOfWeek = DayOfWeek(value);
    v.midnight = v.hour == 0 && v.minute == 0 && v.second == 0 && v.msec == 0;
    std::string out;
    FormatInto(out, format.IsEmpty() ? std::string("c") : format.std(), v, 0);
    return AnsiString(std::move(out));
}

AnsiString DateTimeToStr(const TDateTime& value) { return FormatDateTime("c", value); }
AnsiString DateToStr(const TDateTime& value) { return FormatDateTime(ShortDateFormat, value); }
AnsiString TimeToStr(const TDateTime& value) { return FormatDateTime(LongTimeFormat, value); }

namespace {

// Reads left to right and skips spaces and tabs before each token; Mark and Reset let a failed try
// back up. The scanner keeps a reference to the text, so the text must outlive it.
class Scanner {
public:
    explicit Scanner(const std::string& s) : s_(s) {}

    void SkipBlanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    bool AtEnd() {
        SkipBlanks();
        return i_ >= s_.size();
    }
    bool Char(char c) {
        SkipBlanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // A run of digits; digits counts them.
    bool Number(int& value, int& digits) {
        SkipBlanks();
        size_t start = i_;
        long long v = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9' && i_ - start < 9) v = v * 10 + (s_[i_++] - '0');
        digits = static_cast<int>(i_ - start);
        if (digits == 0) return false;
        value = static_cast<int>(v);
        return true;
    }
    // An AM/PM mark: 0 none, 1 am, 2 pm.
    int AmPm() {
        SkipBlanks();
        // The configured strings are tried first, each only if it is not empty, because an empty
        // mark would match anywhere. AM and PM, in any case, come next.
        const std::pair<const AnsiString*, int> marks[] = {{&TimeAMString, 1}, {&TimePMString, 2}};
        for (const auto& m : marks)
            if (!m.first->IsEmpty() && StartsWithNoCase(s_, i_, m.first->c_str())) {
                i_ += m.first->Length();
                return m.second;
            }
        if (StartsWithNoCase(s_, i_, "AM")) { i_ += 2; return 1; }
        if (StartsWithNoCase(s_, i_, "PM")) { i_ += 2; return 2; }
        return 0;
    }
    size_t Mark() const { return i_; }
    void Reset(size_t mark) { i_ = mark; }

private:
    const std::string& s_;
    size_t i_ = 0;
};

enum DateOrder { YMD, MDY, DMY };

// Whichever of y, m or d appears first decides the order: "yyyy/mm/dd" is read as year, month,
// day. If none appears, YMD is used.
DateOrder OrderOf(const AnsiString& format) {
    for (char c : format.std()) {
        char u = Upper(c);
        if (u == 'Y') return YMD;
        if (u == 'M') return MDY;
        if (u == 'D') return DMY;
    }
    return YMD;
}

// Years with three or more digits stay as written. One or two digits fall in the range from 50
// years before to 49 years after the current year: in 2024, 30 gives 2030 and 80 gives 1980.
int WindowYear(int year, int digits) {
    if (digits > 2) return year;
    unsigned short cy, cm, cd;
    DecodeDate(Now(), cy, cm, cd);
    int century = cy - cy % 100;
    int y = century + year;
    if (y < cy - 50) y += 100;
    else if (y > cy + 49) y -= 100;
    return y;
}

bool ScanDate(Scanner& sc, TDateTime& result) {
    size_t mark = sc.Mark();
    int n[3], d[3], count = 0;
    // Reads up to three numbers joined by DateSeparator. A separator with no number after it is
    // given back.
    if (!sc.Number(n[0], d[0])) return false;
    count = 1;
    while (count < 3) {
        size_t before = sc.Mark();
        if (!sc.Char(DateSeparator)) break;
        if (!sc.Number(n[count], d[count])) {
            sc.Reset(before);
            break;
        }
        ++count;
    }
    if (count < 2) {
        sc.Reset(mark);
        return false;
    }
    int y, m, dd, yDigits = 4;
    DateOrder order = OrderOf(ShortDateFormat);
    // Two numbers are month and day, or day and month when the format starts with d, and they take
    // the current year unwindowed. With "yyyy/mm/dd", "5/6" is the 6th of May this year.
    if (count == 2) {
        unsigned short cy, cm, cd;
        DecodeDate(Now(), cy, cm, cd);
        y = cy;
        if (order == DMY) { dd = n[0]; m = n[1]; }
        else { m = n[0]; dd = n[1]; }
    } else if (order == YMD) {
        y = n[0]; yDigits = d[0]; m = n[1]; dd = n[2];
    } else if (order == MDY) {
        m = n[0]; dd = n[1]; y = n[2]; yDigits = d[2];
    } else {
        dd = n[0]; m = n[1]; y = n[2]; yDigits = d[2];
    }
    y = WindowYear(y, yDigits);
    // An impossible date such as 2023/02/29 fails, and the scanner is rewound.
    if (!TryEncodeDate(y, m, dd, result)) {
        sc.Reset(mark);
        return false;
    }
    return true;
}

bool ScanTime(Scanner& sc, TDateTime& result) {
    size_t mark = sc.Mark();
    // The AM/PM mark may come before the time or after it.
    int ampm = sc.AmPm();
    int h, n = 0, s = 0, z = 0, digits;
    if (!sc.Number(h, digits)) {
        sc.Reset(mark);
        return false;
    }
    if (sc.Char(TimeSeparator)) {
        if (!sc.Number(n, digits)) {
            sc.Reset(mark);
            return false;
        }
        if (sc.Char(TimeSeparator)) {
            if (!sc.Number(s, digits)) {
                sc.Reset(mark);
                return false;
            }
            // The digits after the dot count milliseconds as written: ".5" gives 5 ms and ".500"
            // gives 500.
            if (sc.Char('.')) {
                if (!sc.Number(z, digits)) {
                    sc.Reset(mark);
                    return false;
                }
            }
        }
    } else if (ampm == 0) {
        // An hour alone counts only with an AM/PM mark.
        size_t before = sc.Mark();
        if (sc.AmPm() == 0) {
            sc.Reset(mark);
            return false;
        }
        // The lookahead only checks that the mark is there; going back lets the read below consume
        // it.
        sc.Reset(before);
    }
    if (ampm == 0) ampm = sc.AmPm();
    if (ampm != 0) {
        // With a mark, the hour must be 1 to 12: "12 AM" gives 0, "3 PM" gives 15, and "13 PM"
        // fails.
        if (h < 1 || h > 12) {
            sc.Reset(mark);
            return false;
        }
        if (h == 12) h = 0;
        if (ampm == 2) h += 12;
    }
    if (!TryEncodeTime(h, n, s, z, result)) {
        sc.Reset(mark);
        return false;
    }
    return true;
}

}  // namespace

// Anything other than blanks after the date makes it fail, so a date followed by a time throws
// here.
TDateTime StrToDate(const AnsiString& text) {
    Scanner sc(text.std());
    TDateTime d;
    if (!ScanDate(sc, d) || !sc.AtEnd()) throw EConvertError("'" + text + "' is not a valid date");
    return d;
}

TDateTime StrToTime(const AnsiString& text) {
    Scanner sc(text.std());
    TDateTime t;
    if (!ScanTime(sc, t) || !sc.AtEnd()) throw EConvertError("'" + text + "' is not a valid time");
    return t;
}

TDateTime StrToDateTime(const AnsiString& text) {
    Scanner sc(text.std());
    TDateTime d, t;
    // Text that does not start with a date is read again from the start, by a new scanner, as a
    // time alone.
    if (ScanDate(sc, d)) {
        if (sc.AtEnd()) return d;
        if (ScanTime(sc, t) && sc.AtEnd()) {
            long long days, ms, tdays, tms;
            Split(d.Val, days, ms);
            Split(t.Val, tdays, tms);
            // Joins the date's whole days with the time's milliseconds; the date's own fraction is
            // 0, as TryEncodeDate gives.
            return Compose(days, tms);
        }
    } else {
        Scanner st(text.std());
        if (ScanTime(st, t) && st.AtEnd()) return t;
    }
    // A date followed by anything that is not a complete time also ends here, with no time-only
    // retry.
    throw EConvertError("'" + text + "' is not a valid date and time");
}

// Only EConvertError yields the default; any other exception passes on to the caller.
TDateTime StrToDateTimeDef(const AnsiString& text, const TDateTime& defaultValue) {
    try {
        return StrToDateTime(text);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}
