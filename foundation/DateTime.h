// The moment a DateTime is made, with its local broken-down time, rendered as
// numbers, English names, a small pattern language and the ctime line.
#pragma once

#include <ctime>

#include "String.h"

namespace Tervalion {

class DateTime {
public:
    // The current time and its local-time conversion. Each DateTime keeps its
    // own copy of the conversion, so making another one never changes it.
    DateTime();

    // The moment in whole seconds since the epoch.
    std::time_t GetTimeValue() const { return now; }

    // Numbers; each gives -1 when the local-time conversion failed.
    int GetRawYear() const;    // years since 1900
    int GetRawMonth() const;   // 0 to 11
    int GetYear() const;       // e.g. 2026
    int GetMonth() const;      // 1 to 12
    int GetYearDay() const;    // 0 to 365
    int GetDay() const;        // day of the month, 1 to 31
    int GetWeekDay() const;    // 0 = Sunday to 6
    int GetHour() const;       // 0 to 23
    int GetMinute() const;     // 0 to 59
    int GetSecond() const;     // 0 to 60

    // English names; empty when the conversion failed or the index is outside
    // 0 to 11 (months, 0 = January) or 0 to 6 (week days, 0 = Sunday).
    String GetMonthName() const;
    static String GetMonthNameByIndex(int index);
    String GetWeekDayName() const;
    static String GetWeekDayNameByIndex(int index);

    // Texts; empty when the conversion failed.
    // The pattern with its codes replaced: %Y year, %y year modulo 100, %M
    // month, %D day, %h hour, %m minute, %s second (two digits each after
    // %y), %% a '%', '%' and any other character (or none) "00". An empty
    // pattern gives an empty text. Throws the integer 1 when the work buffer
    // cannot grow.
    String Format(const char* pattern) const;
    // The ctime line of the moment without its closing newline.
    String GetCTimeText() const;

protected:
    // Derived classes may look at the moment.
    std::time_t now;
    std::tm local;   // this moment's local time, valid when hasLocal
    bool hasLocal;
};

}  // namespace Tervalion
