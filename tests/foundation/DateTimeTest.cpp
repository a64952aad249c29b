/*
 * Checks the getters, names, ctime text and Format codes of DateTime against known local moments.
 * FixedDateTime gets those moments by overwriting the now, local and hasLocal members it inherits,
 * so most expectations are plain literals that hold in any time zone. The tests that read the real
 * clock compare with bounds instead, since time may pass between two readings.
 */
#include "DateTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "StringTesting.h"

using Tervalion::DateTime;
using StringTesting::Text;
using Tervalion::String;

namespace {

// A DateTime at a chosen local moment, or without a local time at all.
class FixedDateTime : public DateTime {
public:
    FixedDateTime(int year, int month, int day, int hour, int minute, int second)
    {
        std::tm fields{};
        // std::tm counts years from 1900 and months from 0, so 2026 and 12 are stored as 126 and
        // 11, the values the raw getters return.
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        // With -1 mktime works out itself whether daylight saving applies on that date; 0 would
        // shift the hour in zones where it does.
        fields.tm_isdst = -1;
        now = std::mktime(&fields);
        // The conversion writes into the object's own member and also fills in the weekday and the
        // day of the year, which the caller never gives.
        hasLocal = localtime_r(&now, &local) != nullptr;
    }
    static FixedDateTime WithoutLocalTime()
    {
        FixedDateTime moment(2026, 1, 1, 0, 0, 0);
        // Only the flag is cleared; local still holds 1 January 2026, so a getter that ignored the
        // flag would return real numbers instead of -1.
        moment.hasLocal = false;
        return moment;
    }
};

}  // namespace

TEST(DateTimeTest, NumbersAndNames)
{
    const FixedDateTime moment(2026, 12, 5, 7, 8, 9);
    EXPECT_EQ(moment.GetRawYear(), 126);
    EXPECT_EQ(moment.GetYear(), 2026);
    EXPECT_EQ(moment.GetRawMonth(), 11);
    EXPECT_EQ(moment.GetMonth(), 12);
    EXPECT_EQ(moment.GetDay(), 5);
    // Days count from 0: 334 days come before December in 2026, and 4 more before the 5th.
    EXPECT_EQ(moment.GetYearDay(), 338);
    EXPECT_EQ(moment.GetWeekDay(), 6);
    EXPECT_EQ(moment.GetHour(), 7);
    EXPECT_EQ(moment.GetMinute(), 8);
    EXPECT_EQ(moment.GetSecond(), 9);
    EXPECT_EQ(Text(moment.GetMonthName()), "December");
    EXPECT_EQ(Text(moment.GetWeekDayName()), "Saturday");
    EXPECT_EQ(Text(moment.GetCTimeText()), "Sat Dec  5 07:08:09 2026");
}

TEST(DateTimeTest, TimeValueIsTheMomentInSeconds)
{
    const std::time_t before = std::time(nullptr);
    const DateTime moment;
    EXPECT_GE(moment.GetTimeValue(), before);
    EXPECT_LE(moment.GetTimeValue(), std::time(nullptr));

    std::tm fields{};
    fields.tm_year = 2026 - 1900;
    fields.tm_mon = 11;
    fields.tm_mday = 5;
    fields.tm_hour = 7;
    fields.tm_min = 8;
    fields.tm_sec = 9;
    fields.tm_isdst = -1;
    // The expected value goes through mktime too, so the test does not depend on the time zone.
    EXPECT_EQ(FixedDateTime(2026, 12, 5, 7, 8, 9).GetTimeValue(), std::mktime(&fields));
}

TEST(DateTimeTest, FormatCodes)
{
    const FixedDateTime moment(2026, 12, 5, 7, 8, 9);
    // Here %m is the minute and %M the month, unlike strftime. An unknown code or a lone % at the
    // end gives "00", and %% gives one %.
    const std::pair<const char*, const char*> cases[] = {
        {"%Y-%M-%D %h:%m:%s", "2026-12-05 07:08:09"},
        {"%y%M%D", "261205"},
        {"temp%y%M%D%h%m%s", "temp261205070809"},
        {" %y%M%D:%h%m%s", " 261205:070809"},
        {"\nDATE: %M/%D/%y %h:%m:%s", "\nDATE: 12/05/26 07:08:09"},
        {"%D/%M/%Y %h:%m:%s", "05/12/2026 07:08:09"},
        {"100%%", "100%"},
        {"%x%q", "0000"},
        {"%d%H", "0000"},   // the codes are case-sensitive
        {"%", "00"},
        {"a%", "a00"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(moment.Format(c.first)), c.second) << c.first;

    const FixedDateTime early(2005, 3, 4, 0, 1, 2);
    EXPECT_EQ(Text(early.Format("%Y %y %M %D %h %m %s")), "2005 05 03 04 00 01 02");
}

TEST(DateTimeTest, FormatResultIsNotLimitedByTheWorkBuffer)
{
    const FixedDateTime moment(2026, 12, 5, 7, 8, 9);
    std::string pattern;
    std::string expected;
    for (int i = 0; i < 600; ++i) {
        pattern += "%Y";
        expected += "2026";
    }
    const String result = moment.Format(pattern.c_str());
    EXPECT_EQ(Text(result), expected);
    // 600 codes of four characters make 2400, and the capacity is one more.
    EXPECT_EQ(result.capacity, 2401);   // exactly the collected text
}

TEST(DateTimeTest, NamesByIndex)
{
    EXPECT_EQ(Text(DateTime::GetMonthNameByIndex(0)), "January");
    EXPECT_EQ(Text(DateTime::GetMonthNameByIndex(8)), "September");
    EXPECT_EQ(Text(DateTime::GetMonthNameByIndex(11)), "December");
    // Indexes count from 0, so 12 is the first one past December; both ends outside the range give
    // an empty text.
    EXPECT_EQ(Text(DateTime::GetMonthNameByIndex(12)), "");
    EXPECT_EQ(Text(DateTime::GetMonthNameByIndex(-1)), "");
    EXPECT_EQ(Text(DateTime::GetWeekDayNameByIndex(0)), "Sunday");
    EXPECT_EQ(Text(DateTime::GetWeekDayNameByIndex(3)), "Wednesday");
    EXPECT_EQ(Text(DateTime::GetWeekDayNameByIndex(7)), "");
    EXPECT_EQ(Text(DateTime::GetWeekDayNameByIndex(-1)), "");
}

TEST(DateTimeTest, WithoutLocalTime)
{
    const FixedDateTime moment = FixedDateTime::WithoutLocalTime();
    EXPECT_EQ(moment.GetYear(), -1);
    EXPECT_EQ(moment.GetRawYear(), -1);
    EXPECT_EQ(moment.GetMonth(), -1);
    EXPECT_EQ(moment.GetDay(), -1);
    EXPECT_EQ(moment.GetWeekDay(), -1);
    EXPECT_EQ(moment.GetSecond(), -1);
    EXPECT_EQ(Text(moment.GetMonthName()), "");
    EXPECT_EQ(Text(moment.GetWeekDayName()), "");
    EXPECT_EQ(Text(moment.Format("%Y")), "");
    EXPECT_EQ(Text(moment.GetCTimeText()), "");
}

TEST(DateTimeTest, TheCurrentMoment)
{
    const std::time_t before = std::time(nullptr);
    const DateTime moment;
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_GE(moment.GetYear(), local.tm_year + 1900);
    // One year more is allowed, as New Year may fall between the two clock readings.
    EXPECT_LE(moment.GetYear(), local.tm_year + 1901);
    const String line = moment.GetCTimeText();
    // The 24 characters are those of ctime without its final newline.
    EXPECT_EQ(line.length, 24);
    EXPECT_EQ(std::string(line.data).find('\n'), std::string::npos);
}

// Each DateTime keeps its own local time: making another one, or any other
// local-time conversion, leaves it as it was.
TEST(DateTimeTest, OtherConversionsLeaveAMomentUnchanged)
{
    const DateTime moment;
    const std::string text = Text(moment.Format("%Y-%M-%D %h:%m:%s"));
    const int year = moment.GetYear();
    ASSERT_GT(year, 2000);

    const std::time_t other = 86400 * 400;   // in 1971
    // This overwrites the C library's shared std::tm, which would change the moment if it only
    // pointed there.
    std::localtime(&other);
    EXPECT_EQ(moment.GetYear(), year);
    EXPECT_EQ(Text(moment.Format("%Y-%M-%D %h:%m:%s")), text);

    const FixedDateTime fixed(2001, 2, 3, 4, 5, 6);
    const DateTime later;
    EXPECT_EQ(Text(fixed.Format("%Y-%M-%D %h:%m:%s")), "2001-02-03 04:05:06");
    EXPECT_EQ(Text(fixed.GetCTimeText()), "Sat Feb  3 04:05:06 2001");
    EXPECT_EQ(moment.GetYear(), year);
    EXPECT_GE(later.GetYear(), year);
}
