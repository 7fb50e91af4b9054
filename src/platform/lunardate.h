#pragma once

#include <QDate>
#include <QString>

namespace corvalen {

/** The lunar date box's six properties for one Gregorian day. */
struct LunarDate {
    QString lunarYear;   // cyclic year, e.g. "丙午"
    QString zodiac;      // e.g. "马"
    QString lunarMonth;  // e.g. "四月", "闰四月", "正月", "腊月"
    QString lunarDay;    // "初一" … "三十"
    QString dayNote;     // the solar term or traditional festival of that day, else empty
    int weekday = 0;     // 1 to 7, Monday first
    bool valid = false;
};

/**
 * The Chinese calendar date of a Gregorian day, 1900-01-31 (春节 1900) to 2100-12-31, invalid
 * outside: months begin on the Beijing-time day of the new moon, the month holding 冬至 is 十一月,
 * and of thirteen months between two 十一月 the first without a principal term is the leap month.
 * The note gives the traditional festival (none in leap months) and then the solar term of the day.
 */
LunarDate LunarDateFor(const QDate &date);

/** True for the name of one of the 24 solar terms, e.g. "清明". */
bool IsSolarTermName(const QString &text);

} // namespace corvalen
