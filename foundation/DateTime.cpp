/*
 * Captures one moment together with its local broken-down time and renders it as numbers, English
 * names, patterned text or a ctime line. The constructor reads the clock and converts it once; the
 * getters and Format then read that stored conversion, so they agree with each other however late
 * they are called. A failed conversion is remembered in a flag, which gives -1 for numbers and an
 * empty String for texts.
 */
#include "DateTime.h"

#include <new>
#include <string>

namespace Tervalion {

namespace {

// Rows of fixed 10-character slots: the longest names fill one with their NUL.
const char monthNames[12][10] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};
const char weekDayNames[7][10] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};

// The work buffer of Format grows in steps of this many bytes.
const std::size_t formatStep = 1024;

// Keeps the last two decimal digits, so 7 gives "07" and 126 gives "26". The value must not be
// negative, since a negative remainder would yield characters below '0'.
void AppendTwoDigits(std::string& out, int value)
{
    out += static_cast<char>('0' + (value / 10) % 10);
    out += static_cast<char>('0' + value % 10);
}

void AppendFourDigits(std::string& out, int value)
{
    out += static_cast<char>('0' + (value / 1000) % 10);
    out += static_cast<char>('0' + (value / 100) % 10);
    AppendTwoDigits(out, value);
}

}  // namespace

// The initialisers run in declaration order: localtime_r reads now and fills local, so both must
// be declared before hasLocal. With local declared last, its zeroing would wipe the conversion.
DateTime::DateTime() : now(std::time(nullptr)), local(), hasLocal(localtime_r(&now, &local) != nullptr) {}

int DateTime::GetRawYear() const
{
    return hasLocal ? local.tm_year : -1;
}

int DateTime::GetRawMonth() const
{
    return hasLocal ? local.tm_mon : -1;
}

int DateTime::GetYear() const
{
    return hasLocal ? local.tm_year + 1900 : -1;
}

int DateTime::GetMonth() const
{
    return hasLocal ? local.tm_mon + 1 : -1;
}

int DateTime::GetYearDay() const
{
    return hasLocal ? local.tm_yday : -1;
}

int DateTime::GetDay() const
{
    return hasLocal ? local.tm_mday : -1;
}

int DateTime::GetWeekDay() const
{
    return hasLocal ? local.tm_wday : -1;
}

int DateTime::GetHour() const
{
    return hasLocal ? local.tm_hour : -1;
}

int DateTime::GetMinute() const
{
    return hasLocal ? local.tm_min : -1;
}

int DateTime::GetSecond() const
{
    return hasLocal ? local.tm_sec : -1;
}

String DateTime::GetMonthName() const
{
    return hasLocal ? GetMonthNameByIndex(local.tm_mon) : String();
}

String DateTime::GetMonthNameByIndex(int index)
{
    return index >= 0 && index < 12 ? String(monthNames[index]) : String();
}

String DateTime::GetWeekDayName() const
{
    return hasLocal ? GetWeekDayNameByIndex(local.tm_wday) : String();
}

String DateTime::GetWeekDayNameByIndex(int index)
{
    return index >= 0 && index < 7 ? String(weekDayNames[index]) : String();
}

String DateTime::Format(const char* pattern) const
{
    if (!hasLocal || pattern == nullptr || *pattern == '\0')
        return String();
    std::string out;
    try {
        out.reserve(formatStep);
        for (const char* p = pattern; *p != '\0'; ++p) {
            // Every code adds at most four characters; keep room for them and a NUL.
            if (out.size() + 5 > out.capacity())
                out.reserve(out.capacity() + formatStep);
            if (*p != '%') {
                out += *p;
                continue;
            }
            switch (p[1]) {
            case 'Y': AppendFourDigits(out, local.tm_year + 1900); break;
            // tm_year counts from 1900, so 2005 is stored as 105 and gives "05".
            case 'y': AppendTwoDigits(out, local.tm_year % 100); break;
            case 'M': AppendTwoDigits(out, local.tm_mon + 1); break;
            case 'D': AppendTwoDigits(out, local.tm_mday); break;
            case 'h': AppendTwoDigits(out, local.tm_hour); break;
            case 'm': AppendTwoDigits(out, local.tm_min); break;
            case 's': AppendTwoDigits(out, local.tm_sec); break;
            case '%': out += '%'; break;
            default: out += "00"; break;
            }
            // A '%' at the very end gives "00" and ends the pattern.
            if (p[1] == '\0')
                break;
            // Skips the code letter, and the loop's own increment then moves on. At a trailing '%'
            // this step would carry p onto the NUL and the loop past it, hence the break before
            // it.
            ++p;
        }
    } catch (const std::bad_alloc&) {
        throw 1;
    }
    // This conversion is outside the try block, so an exception from it isn't turned into the
    // integer 1.
    return String(out);
}

String DateTime::GetCTimeText() const
{
    if (!hasLocal)
        return String();
    // ctime_r takes no buffer size and needs room for at least 26 characters.
    char line[64];
    if (ctime_r(&now, line) == nullptr)
        return String();
    std::string text(line);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return String(text);
}

}  // namespace Tervalion
