#include "lunardate.h"

#include <lunar-date/lunar-date.h>

#include <QByteArray>
#include <QStringList>

#include <clocale>
#include <libintl.h>
#include <memory>
#include <string>

namespace corvalen {

namespace {

// The library's own message domain; its Chinese texts come from that catalog.
constexpr const char *kDomain = "lunar-date";

/**
 * Selects the zh_CN catalog of the library's domain for the life of the object and gives the
 * process its previous language and message locale back afterwards. gettext ignores LANGUAGE in
 * the plain "C" locale, so only then the message category moves to C.UTF-8, which leaves number
 * and date formats of the rest of the program untouched.
 */
class ChineseMessages {
public:
    ChineseMessages()
    {
        static const bool bound = [] {
            bind_textdomain_codeset(kDomain, "UTF-8");
            return true;
        }();
        Q_UNUSED(bound);
        const gchar *language = g_getenv("LANGUAGE");
        m_hadLanguage = language != nullptr;
        if (m_hadLanguage)
            m_language = language;
        g_setenv("LANGUAGE", "zh_CN", TRUE);

        const char *messages = std::setlocale(LC_MESSAGES, nullptr);
        const std::string current = messages ? messages : "C";
        if (current == "C" || current == "POSIX") {
            if (std::setlocale(LC_MESSAGES, "C.UTF-8")) {
                m_messagesLocale = current;
                m_movedMessages = true;
            }
        }
    }
    ~ChineseMessages()
    {
        if (m_movedMessages)
            std::setlocale(LC_MESSAGES, m_messagesLocale.c_str());
        if (m_hadLanguage)
            g_setenv("LANGUAGE", m_language.c_str(), TRUE);
        else
            g_unsetenv("LANGUAGE");
    }
    ChineseMessages(const ChineseMessages &) = delete;
    ChineseMessages &operator=(const ChineseMessages &) = delete;

private:
    bool m_hadLanguage = false;
    std::string m_language;
    bool m_movedMessages = false;
    std::string m_messagesLocale;
};

struct LunarDeleter {
    void operator()(::LunarDate *date) const { lunar_date_free(date); }
};
using LunarHandle = std::unique_ptr<::LunarDate, LunarDeleter>;

QString Format(::LunarDate *date, const char *format)
{
    gchar *text = lunar_date_strftime(date, format);
    const QString result = QString::fromUtf8(text).trimmed();
    g_free(text);
    return result;
}

// The parts read from the library for one day, before the festival rules.
struct LibraryDay {
    bool valid = false;
    QString cyclicYear, zodiac, monthName, dayName, holidays;
    int month = 0;   // lunar month number 1 to 12
    int day = 0;     // lunar day number 1 to 30
    bool leap = false;
};

// The caller holds ChineseMessages. Only the formats below are used: the library's bazi fields
// (%(Y8) and the like) read outside their table for some days of 1900.
LibraryDay ReadLibraryDay(const QDate &date)
{
    LibraryDay out;
    LunarHandle lunar(lunar_date_new());
    if (!lunar)
        return out;
    GError *error = nullptr;
    lunar_date_set_solar_date(lunar.get(), GDateYear(date.year()), GDateMonth(date.month()),
                              GDateDay(date.day()), 12, &error);
    if (error) {
        g_error_free(error);
        return out;
    }
    out.cyclicYear = Format(lunar.get(), "%(Y60)");
    out.zodiac = Format(lunar.get(), "%(shengxiao)");
    out.monthName = Format(lunar.get(), "%(YUE)");
    out.dayName = Format(lunar.get(), "%(RI)");
    QString monthNumber = Format(lunar.get(), "%(yue)");
    out.leap = monthNumber.startsWith(QLatin1Char('*'));
    if (out.leap)
        monthNumber.remove(0, 1);
    bool monthOk = false, dayOk = false;
    out.month = monthNumber.toInt(&monthOk);
    out.day = Format(lunar.get(), "%(ri)").toInt(&dayOk);
    gchar *holidays = lunar_date_get_holiday(lunar.get(), "|");
    if (holidays) {
        out.holidays = QString::fromUtf8(holidays);
        g_free(holidays);
    }
    out.valid = monthOk && dayOk && out.month >= 1 && out.month <= 12 && out.day >= 1 && out.day <= 30
                && !out.cyclicYear.isEmpty() && !out.dayName.isEmpty();
    return out;
}

// The 24 solar terms, the names the library's holidays carry for them.
const QStringList &SolarTermNames()
{
    static const QStringList names = QString::fromUtf8(
        "立春 雨水 惊蛰 春分 清明 谷雨 立夏 小满 芒种 夏至 小暑 大暑 "
        "立秋 处暑 白露 秋分 寒露 霜降 立冬 小雪 大雪 冬至 小寒 大寒").split(QLatin1Char(' '));
    return names;
}

// Traditional festivals fall on fixed days of ordinary (not leap) lunar months. The library's own
// holiday list also marks them in leap months and puts 除夕 on a 30th that short years lack, so
// they are decided here from the lunar month and day it gives.
QString FestivalOf(int month, int day, bool leap)
{
    if (leap)
        return {};
    struct Festival { int month, day; const char *name; };
    static const Festival festivals[] = {
        {1, 1, "春节"}, {1, 15, "元宵节"}, {2, 2, "龙抬头"}, {5, 5, "端午节"}, {7, 7, "七夕"},
        {7, 15, "中元节"}, {8, 15, "中秋节"}, {9, 9, "重阳节"}, {12, 8, "腊八节"}, {12, 23, "小年"},
    };
    for (const Festival &f : festivals) {
        if (f.month == month && f.day == day)
            return QString::fromUtf8(f.name);
    }
    return {};
}

} // namespace

LunarDate LunarDateFor(const QDate &date)
{
    LunarDate result;
    if (!date.isValid() || date.year() < 1900 || date.year() > 2100)
        return result;

    ChineseMessages chinese;
    const LibraryDay day = ReadLibraryDay(date);
    if (!day.valid)
        return result;

    result.lunarYear = day.cyclicYear;
    result.zodiac = day.zodiac;
    // The library names the first month by its number; the calendar calls it 正月.
    QString monthName = day.monthName;
    if (monthName.startsWith(QString::fromUtf8("闰")))
        monthName.remove(0, 1);
    if (day.month == 1)
        monthName = QString::fromUtf8("正");
    result.lunarMonth = (day.leap ? QString::fromUtf8("闰") : QString()) + monthName
                        + QString::fromUtf8("月");
    result.lunarDay = day.dayName;
    result.weekday = date.dayOfWeek();

    QStringList notes;
    QString festival = FestivalOf(day.month, day.day, day.leap);
    if (festival.isEmpty() && day.month == 12 && !day.leap && day.day >= 29) {
        // New Year's Eve is the last day of the twelfth month, whether it has 29 or 30 days.
        const LibraryDay next = ReadLibraryDay(date.addDays(1));
        if (next.valid && next.month == 1 && next.day == 1 && !next.leap)
            festival = QString::fromUtf8("除夕");
    }
    if (!festival.isEmpty())
        notes << festival;
    const QStringList holidays = day.holidays.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &holiday : holidays) {
        const QString name = holiday.trimmed();
        if (SolarTermNames().contains(name) && !notes.contains(name))
            notes << name;
    }
    result.dayNote = notes.join(QLatin1Char(' '));
    result.valid = true;
    return result;
}

} // namespace corvalen
