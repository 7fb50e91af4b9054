#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace corvalen {

// The one text form of dates in the whole program ("2008年3月5日"), and the texts built on it. Record
// templates, the patient tables' 日期部分 field, the information box and the clock all use these, so a
// date reads alike wherever a doctor meets it. An invalid date gives the empty text.

/** "2008年3月5日": year, month and day in decimal without leading zeros. */
QString DateText(const QDate &date);
/** DateText followed by one space and the time of day "15:20:07" (hours 0 to 23, two-digit minutes). */
QString DateTimeText(const QDateTime &dateTime);
/** The date part of a date-time as text: DateText of its date. */
QString DatePartText(const QDateTime &dateTime);
/** DatePartText followed by the hour 0 to 23 and "时" ("2008年3月5日8时"). */
QString DateHourText(const QDateTime &dateTime);
/** "2008-3-5-3Pm": hours 0 to 11 give the hour and "Am", 12 to 23 the hour minus 12 and "Pm". */
QString AmPmDateText(const QDateTime &dateTime);
/** The month in decimal followed by "月" ("3月"), as stored in 月部分. */
QString MonthPartText(const QDateTime &dateTime);

} // namespace corvalen
