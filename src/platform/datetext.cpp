/*
 * Builds the program's date texts from a QDate or QDateTime, each giving the empty text for an
 * invalid input. The longer forms are built on DateText, so the date part reads the same
 * everywhere.
 */
#include "datetext.h"

namespace corvalen {

QString DateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QString::number(date.year()) + QStringLiteral("年") + QString::number(date.month())
           + QStringLiteral("月") + QString::number(date.day()) + QStringLiteral("日");
}

QString DateTimeText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return DateText(dateTime.date()) + QLatin1Char(' ')
           + dateTime.time().toString(QStringLiteral("H:mm:ss"));
}

QString DatePartText(const QDateTime &dateTime)
{
    return dateTime.isValid() ? DateText(dateTime.date()) : QString();
}

QString DateHourText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return DatePartText(dateTime) + QString::number(dateTime.time().hour()) + QStringLiteral("时");
}

QString AmPmDateText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    const QDate d = dateTime.date();
    const int hour = dateTime.time().hour();
    // Midnight and noon both give hour 0: 0:30 is "0Am", 12:30 is "0Pm", 15:00 is "3Pm".
    const bool pm = hour >= 12;
    return QString::number(d.year()) + QLatin1Char('-') + QString::number(d.month()) + QLatin1Char('-')
           + QString::number(d.day()) + QLatin1Char('-') + QString::number(pm ? hour - 12 : hour)
           + (pm ? QStringLiteral("Pm") : QStringLiteral("Am"));
}

QString MonthPartText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return QString::number(dateTime.date().month()) + QStringLiteral("月");
}

} // namespace corvalen
