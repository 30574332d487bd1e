/*
 * Tests the date-time type, which is a count of days with day 0 at 1899-12-30 and the time of day
 * as the fraction. The tests check encoding and decoding, rejection of impossible values,
 * day-of-week, calendar stepping, arithmetic, formatting and parsing. The DateTimeTest fixture
 * swaps the clock that Now() reads for a member value, so parsing a year-less or two-digit-year
 * date gives a fixed answer. TearDown puts the system clock back.
 */
#include <gtest/gtest.h>

#include "SysDateTime.h"
#include "TestSupport.h"

namespace {

// Installs a settable clock for one test and restores the system clock.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads the member on every call, so assigning to clock later moves Now() with
        // it.
        SetNowSource([this] { return clock; });
    }
    void TearDown() override { SetNowSource(nullptr); }
    // 2009-03-05 07:04:09 is 39877 plus 25449/86400 of a day.
    TDateTime clock = EncodeDate(2009, 3, 5) + EncodeTime(7, 4, 9, 0);
};

TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0) {
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, z);
}

}  // namespace

// Each row is checked both ways: the date encodes to the value, and the value decodes back to the
// date. The 1899 rows show that days before the epoch are negative.
TEST(DateTime, EncodesDaysFromTheEpochAndDecodesThemBack) {
    struct Case {
        int y, m, d;
        double value;
    } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1},   {1900, 1, 1, 2},       {1899, 12, 29, -1},
        {2000, 1, 1, 36526}, {2009, 3, 5, 39877}, {2000, 2, 29, 36585}, {1, 1, 1, -693593},
        {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d).Val, c.value);
        unsigned short y, m, d;
        DecodeDate(c.value, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

// 2008 is a leap year and 1900 is not, because century years are leap years only when they divide
// by 400. Year 0 and the TDateTime constructor are rejected the same way.
TEST(DateTime, RejectsDaysAndTimesThatDoNotExist) {
    EXPECT_THROW(EncodeDate(2009, 2, 29), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2008, 2, 29));
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2009, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(TDateTime(2009, 4, 31), EConvertError);
}

// A negative value keeps its time as the fraction counted forward from the start of its day. In
// -1.25, the -1 gives 1899-12-29 and 0.25 gives 06:00, rather than the fraction counting back from
// midnight.
TEST(DateTime, TimeOfDayIsTheFractionAlsoBeforeTheEpoch) {
    unsigned short h, n, s, z;
    DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, z);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(n, 45);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(z, 250);
    // -1.25 is 1899-12-29 06:00.
    unsigned short y, m, d;
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ(y, 1899);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 6);
    // A fraction a hair below the next day does not give hour 24.
    DecodeDate(39877.99999999999, y, m, d);
    DecodeTime(39877.99999999999, h, n, s, z);
    EXPECT_EQ(d, 6);
    EXPECT_EQ(h, 0);
}

// Sunday is 1 and Saturday is 7. Day 0 (1899-12-30) is a Saturday, and -1.5 falls on the Friday
// before it.
TEST(DateTime, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(DayOfWeek(At(2009, 3, 5)), 5);  // Thursday
    EXPECT_EQ(DayOfWeek(At(2009, 3, 1)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(0.0), 7);             // Saturday
    EXPECT_EQ(DayOfWeek(-1.5), 6);
    EXPECT_EQ(At(2009, 3, 7, 12).DayOfWeek(), 7);
}

// IncMonth moves 1 month when no count is given. When the target month is shorter, the day drops
// to its last day, so Jan 31 becomes Feb 28, or Feb 29 in a leap year.
TEST(DateTime, StepsKeepTheTimeAndCutTheDayToTheMonth) {
    EXPECT_EQ(IncMonth(At(2009, 1, 31, 8, 30)), At(2009, 2, 28, 8, 30));
    EXPECT_EQ(IncMonth(At(2008, 1, 31), 1), At(2008, 2, 29));
    EXPECT_EQ(IncMonth(At(2009, 1, 15), -2), At(2008, 11, 15));
    EXPECT_EQ(IncMonth(At(2009, 5, 10), 12), At(2010, 5, 10));
    EXPECT_EQ(IncMinute(At(2009, 12, 31, 23, 59, 30), 1), At(2010, 1, 1, 0, 0, 30));
    EXPECT_EQ(IncSecond(At(2009, 3, 5, 0, 0, 0), -1), At(2009, 3, 4, 23, 59, 59));
    EXPECT_EQ(IncHour(At(2009, 3, 5, 22), 3), At(2009, 3, 6, 1));
    // Before the epoch the day counts down and the time still counts up:
    // 1899-12-29 06:00 is -1.25.
    EXPECT_EQ(IncDay(At(1899, 12, 30, 6), -1), TDateTime(-1.25));
    EXPECT_EQ(IncHour(TDateTime(-1.25), 18), TDateTime(0.0));
}

// Adding a number adds days, comparison works against a plain double, and the value converts to
// double implicitly.
TEST(DateTime, ArithmeticAndComparisonWork) {
    TDateTime a = At(2009, 3, 5, 12);
    TDateTime b = a + 1;
    EXPECT_EQ(b, At(2009, 3, 6, 12));
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > 39877.5);
    EXPECT_DOUBLE_EQ(b - a, 1.0);
    b -= 0.5;
    EXPECT_EQ(b, At(2009, 3, 6));
    double raw = a;
    EXPECT_DOUBLE_EQ(raw, 39877.5);
}

// A "mm" right after an hour means minutes; anywhere else it means the month, as in the second
// case. Quoted text is copied as it is. An empty format or "c" gives the short date followed by
// the long time.
TEST(DateTime, FormatsEveryLetter) {
    TDateTime t = At(2009, 3, 5, 7, 4, 9, 45);
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy/mm/dd hh:nn:ss", "2009/03/05 07:04:09"},
        {"yy/m/d h:n:s", "09/3/5 7:4:9"},
        {"YYYYMMDDHHNNSS", "20090305070409"},
        {"hh:mm", "07:04"},          // minutes right after an hour
        {"hh:mm:ss mm", "07:04:09 03"},
        {"z zzz", "45 045"},
        {"ddd dddd", "木 木曜日"},
        {"mmm mmmm", "3 3月"},
        {"yyyy年mm月dd日", "2009年03月05日"},  // trail bytes that look like format letters
        {"'yyyy' \"mm\" dd", "yyyy mm 05"},
        {"h:nn am/pm", "7:04 am"},
        {"h:nn AM/PM", "7:04 AM"},
        {"ampm h", "午前 7"},
        {"c", "2009/03/05 7:04:09"},
        {"ddddd", "2009/03/05"},
        {"dddddd", "2009年3月5日"},
        {"t tt", "7:04 7:04:09"},
        {"", "2009/03/05 7:04:09"},
        {"x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(c.format, t), c.expected);
    }
    // On a 12-hour clock, hour 0 shows as 12, and 13 shows as 1 with the afternoon marker.
    EXPECT_EQ(FormatDateTime("hh a/p", At(2009, 3, 5, 0, 30)), "12 a");
    EXPECT_EQ(FormatDateTime("h ampm", At(2009, 3, 5, 13)), "1 午後");
}

TEST(DateTime, TextOfTheLocaleFormats) {
    EXPECT_EQ(DateTimeToStr(At(2009, 3, 5, 17, 4, 9)), "2009/03/05 17:04:09");
    // DateTimeToStr leaves the time out when it is exactly midnight.
    EXPECT_EQ(DateTimeToStr(At(2009, 3, 5)), "2009/03/05");  // midnight: no time
    EXPECT_EQ(DateToStr(At(2009, 3, 5, 17)), "2009/03/05");
    EXPECT_EQ(TimeToStr(At(2009, 3, 5, 7, 4, 9)), "7:04:09");
    EXPECT_EQ(At(2009, 3, 5, 7, 4, 9).FormatString("hh:nn"), "07:04");
}

// The "/" and ":" in a format print as the global separators, and parsing expects them too. The
// test sets both and restores them before checking.
TEST(DateTime, SeparatorsComeFromTheLocale) {
    char savedDate = DateSeparator, savedTime = TimeSeparator;
    DateSeparator = '-';
    TimeSeparator = '.';
    AnsiString text = FormatDateTime("yyyy/mm/dd hh:nn", At(2009, 3, 5, 7, 4));
    TDateTime parsed = StrToDateTime("2009-03-05 7.04");
    DateSeparator = savedDate;
    TimeSeparator = savedTime;
    EXPECT_EQ(text, "2009-03-05 07.04");
    EXPECT_EQ(parsed, At(2009, 3, 5, 7, 4));
}

// "12/25" takes its year from the fixture clock (2009), and the two-digit years "09" and "70"
// resolve to 2009 and 1970. Text with only a time gives day 0 plus that time, and "12:10 AM" is
// 00:10.
TEST_F(DateTimeTest, ParsesDatesAndTimes) {
    struct Case {
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"2009/03/05 07:04:09", At(2009, 3, 5, 7, 4, 9)},
        {"2009/3/5 7:04", At(2009, 3, 5, 7, 4)},
        {" 2009/03/05 ", At(2009, 3, 5)},
        {"2009/03/05 7:04:09.250", At(2009, 3, 5, 7, 4, 9, 250)},
        {"12/25", At(2009, 12, 25)},                  // the year of the clock
        {"09/03/05", At(2009, 3, 5)},                 // two-digit year near now
        {"70/1/1", At(1970, 1, 1)},
        {"2009/03/05 午後1:30", At(2009, 3, 5, 13, 30)},
        {"2009/03/05 1:30 PM", At(2009, 3, 5, 13, 30)},
        {"2009/03/05 12:10 AM", At(2009, 3, 5, 0, 10)},
        {"13:30", EncodeTime(13, 30, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToDateTime(c.text), c.expected);
    }
    EXPECT_EQ(StrToDate("2009/03/05"), At(2009, 3, 5));
    EXPECT_EQ(StrToTime("7:04:09"), EncodeTime(7, 4, 9, 0));
    EXPECT_EQ(TDateTime("2009/03/05", TDateTime::Date), At(2009, 3, 5));
}

// Each entry is missing a part, has an out-of-range part, or has text left over. "13:30 PM" fails
// because a 24-hour value cannot take a PM marker. StrToDateTimeDef returns its default instead of
// throwing.
TEST_F(DateTimeTest, RejectsWhatIsNoDateOrTime) {
    const char* bad[] = {"", "abc", "2009/02/30", "2009/03/05 25:00", "2009/03/05 7:04 x", "7", "2009/03/05/01",
                         "13:30 PM", "2009//05"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToDateTime(text), EConvertError);
    }
    EXPECT_THROW(StrToDate("7:04"), EConvertError);
    EXPECT_THROW(StrToTime("2009/03/05"), EConvertError);
    EXPECT_EQ(StrToDateTimeDef("nonsense", 1.5), TDateTime(1.5));
}

TEST_F(DateTimeTest, TheClockCanBeSet) {
    EXPECT_EQ(Now(), At(2009, 3, 5, 7, 4, 9));
    EXPECT_EQ(Date(), At(2009, 3, 5));
    EXPECT_EQ(Time(), EncodeTime(7, 4, 9, 0));
    EXPECT_EQ(TDateTime::CurrentDateTime(), Now());
    // Because the clock source reads the member, moving clock one second moves Now() the same.
    clock = IncSecond(clock, 1);
    EXPECT_EQ(FormatDateTime("hh:nn:ss", Now()), "07:04:10");
    // With nullptr the real clock is back, so Now() is a current year and stays within one second
    // (1/86400 of a day) of SystemNow().
    SetNowSource(nullptr);
    unsigned short y, m, d;
    DecodeDate(Now(), y, m, d);
    EXPECT_GE(y, 2020);
    EXPECT_LE(Now() - SystemNow(), 1.0 / 86400);
}
