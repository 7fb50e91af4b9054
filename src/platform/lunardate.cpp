#include "lunardate.h"

#include "lunarephemeris.h"

#include <QHash>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <mutex>

namespace corvalen {

namespace {

namespace eph = lunarephemeris;

// The calendar is given from 春节 1900 to the end of 2100.
const QDate kFirstDay(1900, 1, 31);
const QDate kLastDay(2100, 12, 31);

struct LunarMonth {
    qint64 firstDay = 0;   // Julian day number of its 初一
    int number = 0;        // 1 (正月) to 12 (腊月)
    bool leap = false;
};

// The months from the one holding the 冬至 of year-1 up to (not including) the one holding the
// 冬至 of year: 11, 12, 1 … 10 with one leap month when there are thirteen.
struct WinterYear {
    QVector<LunarMonth> months;
    qint64 endDay = 0;     // first day of the next 十一月
};

/**
 * The months and solar terms once computed. The status bar and the month grid ask for single days
 * freely, and one year's astronomy costs tens of milliseconds, so everything stays for the life of
 * the process (a few kilobytes for the whole range).
 */
class CalendarCache {
public:
    qint64 termDay(int year, int index)
    {
        const int key = year * 24 + index;
        auto it = m_terms.find(key);
        if (it == m_terms.end())
            it = m_terms.insert(key, eph::BeijingDay(eph::SolarTermUt(year, index)));
        return *it;
    }

    // The solar term falling on a day of the given year, else -1.
    int termOn(int year, qint64 day)
    {
        for (int index = 0; index < 24; ++index) {
            if (termWithin(year, index, day, day))
                return index;
        }
        return -1;
    }

    /**
     * Whether solar term `index` of `year` falls on a day from `first` to `last`. Its first guess
     * is within minutes of the instant, so where the guessed day is clearly outside or inside the
     * days the answer needs no series: a month grid computes the few terms near its own days, not
     * the whole year's.
     */
    bool termWithin(int year, int index, qint64 first, qint64 last)
    {
        constexpr qint64 kMargin = 2;
        const int key = year * 24 + index;
        auto it = m_termGuesses.find(key);
        if (it == m_termGuesses.end())
            it = m_termGuesses.insert(key, eph::BeijingDay(eph::SolarTermGuessUt(year, index)));
        const qint64 guess = *it;
        if (guess < first - kMargin || guess > last + kMargin)
            return false;
        if (guess >= first + kMargin && guess <= last - kMargin)
            return true;
        const qint64 day = termDay(year, index);
        return day >= first && day <= last;
    }

    qint64 newMoonDay(int lunation)
    {
        auto it = m_newMoons.find(lunation);
        if (it == m_newMoons.end())
            it = m_newMoons.insert(lunation, eph::BeijingDay(eph::NewMoonUt(lunation)));
        return *it;
    }

    const WinterYear &winterYear(int year)
    {
        auto it = m_years.find(year);
        if (it == m_years.end())
            it = m_years.insert(year, computeWinterYear(year));
        return *it;
    }

private:
    // The lunation whose month holds the given day.
    int lunationHolding(qint64 day)
    {
        int k = eph::LunationNear(double(day));
        while (newMoonDay(k) > day)
            --k;
        while (newMoonDay(k + 1) <= day)
            ++k;
        return k;
    }

    WinterYear computeWinterYear(int year)
    {
        const qint64 solstice = termDay(year - 1, 23);
        const qint64 nextSolstice = termDay(year, 23);
        // The principal terms of the winter year: 冬至 of year-1, then 大寒 … 小雪 of year. Only a
        // year of thirteen months asks where they fall.
        const auto holdsPrincipal = [&](qint64 first, qint64 last) {
            if (solstice >= first && solstice <= last)
                return true;
            for (int index = 0; index < 23; ++index) {
                if (eph::IsPrincipalTerm(index) && termWithin(year, index, first, last))
                    return true;
            }
            return false;
        };

        WinterYear out;
        int k = lunationHolding(solstice);
        const int lastK = lunationHolding(nextSolstice);
        QVector<qint64> starts;
        for (; k <= lastK; ++k)
            starts << newMoonDay(k);
        out.endDay = starts.takeLast();

        int leapIndex = -1;
        if (starts.size() == 13) {
            for (int i = 0; i < starts.size() && leapIndex < 0; ++i) {
                const qint64 end = i + 1 < starts.size() ? starts[i + 1] : out.endDay;
                if (!holdsPrincipal(starts[i], end - 1))
                    leapIndex = i;
            }
        }
        int number = 10;
        for (int i = 0; i < starts.size(); ++i) {
            LunarMonth month;
            month.firstDay = starts[i];
            month.leap = i == leapIndex;
            if (!month.leap)
                number = number % 12 + 1;
            month.number = number;
            out.months << month;
        }
        return out;
    }

    QHash<int, qint64> m_terms;   // by year * 24 + index
    QHash<int, qint64> m_termGuesses;
    QHash<int, qint64> m_newMoons;
    QHash<int, WinterYear> m_years;
};

struct DayInCalendar {
    int cyclicYear = 0;   // the Gregorian year in which its lunar year's 正月 begins
    LunarMonth month;
    int day = 0;          // 1 to 30
    int term = -1;        // solar term index of the day, else -1
};

DayInCalendar Locate(CalendarCache &cache, const QDate &date)
{
    const qint64 jdn = date.toJulianDay();
    int year = date.year();
    if (jdn >= cache.winterYear(year).endDay)
        ++year;
    const WinterYear &winter = cache.winterYear(year);
    auto month = std::upper_bound(winter.months.cbegin(), winter.months.cend(), jdn,
                                  [](qint64 day, const LunarMonth &m) { return day < m.firstDay; });
    --month;
    DayInCalendar out;
    out.month = *month;
    out.day = int(jdn - month->firstDay) + 1;
    // 十一月 and 腊月 before 正月 still belong to the previous lunar year.
    const bool beforeFirstMonth = std::none_of(winter.months.cbegin(), month + 1,
                                               [](const LunarMonth &m) { return m.number == 1; });
    out.cyclicYear = beforeFirstMonth ? year - 1 : year;
    out.term = cache.termOn(date.year(), jdn);
    return out;
}

QString MonthName(const LunarMonth &month)
{
    static const char *const names[12] = {"正", "二", "三", "四", "五", "六", "七", "八", "九", "十", "冬", "腊"};
    return (month.leap ? QStringLiteral("闰") : QString()) + QString::fromUtf8(names[month.number - 1])
           + QStringLiteral("月");
}

QString DayName(int day)
{
    static const char *const units[10] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    if (day == 10)
        return QStringLiteral("初十");
    if (day == 20)
        return QStringLiteral("二十");
    if (day == 30)
        return QStringLiteral("三十");
    static const char *const tens[3] = {"初", "十", "廿"};
    return QString::fromUtf8(tens[(day - 1) / 10]) + QString::fromUtf8(units[(day - 1) % 10]);
}

// Traditional festivals fall on fixed days of ordinary (not leap) lunar months; 除夕, the last day
// of the twelfth month, is decided from the next day.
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

bool IsSolarTermName(const QString &text)
{
    for (int index = 0; index < 24; ++index) {
        if (text == QString::fromUtf8(lunarephemeris::SolarTermName(index)))
            return true;
    }
    return false;
}

LunarDate LunarDateFor(const QDate &date)
{
    LunarDate result;
    if (!date.isValid() || date < kFirstDay || date > kLastDay)
        return result;

    static std::mutex mutex;
    static CalendarCache cache;
    std::lock_guard lock(mutex);
    const DayInCalendar day = Locate(cache, date);

    static const char *const stems[10] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
    static const char *const branches[12] = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
    static const char *const animals[12] = {"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"};
    const int cycle = ((day.cyclicYear - 4) % 60 + 60) % 60;   // 1984 was 甲子
    result.lunarYear = QString::fromUtf8(stems[cycle % 10]) + QString::fromUtf8(branches[cycle % 12]);
    result.zodiac = QString::fromUtf8(animals[cycle % 12]);
    result.lunarMonth = MonthName(day.month);
    result.lunarDay = DayName(day.day);
    result.weekday = date.dayOfWeek();

    QStringList notes;
    QString festival = FestivalOf(day.month.number, day.day, day.month.leap);
    if (festival.isEmpty() && day.month.number == 12 && !day.month.leap && day.day >= 29) {
        const DayInCalendar next = Locate(cache, date.addDays(1));
        if (next.day == 1 && next.month.number == 1 && !next.month.leap)
            festival = QStringLiteral("除夕");
    }
    if (!festival.isEmpty())
        notes << festival;
    if (day.term >= 0)
        notes << QString::fromUtf8(lunarephemeris::SolarTermName(day.term));
    result.dayNote = notes.join(QLatin1Char(' '));
    result.valid = true;
    return result;
}

} // namespace corvalen
