/*
 * Formats a date and time as fixed text with literal "/" and ":" separators, whatever the locale.
 */
#include "TimeEdit.h"

AnsiString TTimeEdit::DateTimeToString(const TDateTime& value) {
    unsigned short year, month, day, hour, minute, second, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    AnsiString text;
    // %04d pads the year to four digits, and every other part to two.
    text.sprintf("%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}
