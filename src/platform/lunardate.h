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

/** From the Chinese-calendar library (1900–2100); invalid outside its range. */
LunarDate LunarDateFor(const QDate &date);

} // namespace corvalen
