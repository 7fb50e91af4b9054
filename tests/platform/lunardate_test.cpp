/*
 * Checks LunarDateFor against fixed days and against calendar rules over its whole valid range,
 * 1900-01-31 (春节 1900) through 2100-12-31. The KnownDay cases assert every field of the result for
 * single dates: festivals, solar terms, leap months and days near midnight. Other tests check that
 * dates outside the range come back invalid, and that the call leaves LANGUAGE and LC_MESSAGES as
 * it found them. The rule checks share one cached vector of every day in the range. Each checker
 * walks that vector in date order and carries state from one day to the next.
 */
#include "lunardate.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVector>

#include <clocale>
#include <cstdlib>
#include <string>

using namespace corvalen;

namespace {

// One expected conversion: year and zodiac name, month (leap months prefixed 闰), day, note, and
// weekday counted 1 for Monday to 7 for Sunday. For example, 2026-04-05, a Sunday, expects 7. The
// note is empty, holds one name, or holds a festival and a solar term separated by a space.
struct KnownDay {
    const char *name;
    QDate date;
    const char *year, *zodiac, *month, *day, *note;
    int weekday;
};

// Makes gtest print only the case name in failure output, instead of a byte dump of the struct.
void PrintTo(const KnownDay &day, std::ostream *os) { *os << day.name; }

// Gives each instance a readable test name. The names are ASCII so gtest accepts them, and they
// must be unique within one instantiation.
std::string KnownDayName(const ::testing::TestParamInfo<KnownDay> &info) { return info.param.name; }

class LunarDateKnownDays : public ::testing::TestWithParam<KnownDay> {};

TEST_P(LunarDateKnownDays, GivesTheCalendarParts)
{
    const KnownDay &k = GetParam();
    const LunarDate d = LunarDateFor(k.date);
    // ASSERT stops the case here, so the field checks never run against an invalid result.
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.lunarYear, QString::fromUtf8(k.year));
    EXPECT_EQ(d.zodiac, QString::fromUtf8(k.zodiac));
    EXPECT_EQ(d.lunarMonth, QString::fromUtf8(k.month));
    EXPECT_EQ(d.lunarDay, QString::fromUtf8(k.day));
    EXPECT_EQ(d.dayNote, QString::fromUtf8(k.note));
    EXPECT_EQ(d.weekday, k.weekday);
}

// Two of these dates (2023-03-22 and 2025-07-25) recur in PublishedHardCases. The suite prefixes
// keep the generated names distinct.
INSTANTIATE_TEST_SUITE_P(
    Days, LunarDateKnownDays,
    ::testing::Values(
        KnownDay{"SpringFestival2026", {2026, 2, 17}, "丙午", "马", "正月", "初一", "春节", 2},
        KnownDay{"LastDayOfThirtyDayYear", {2024, 2, 9}, "癸卯", "兔", "腊月", "三十", "除夕", 5},
        // 腊月 of 甲辰 has 29 days: New Year's Eve is its 29th.
        KnownDay{"NewYearsEveOnThe29th", {2025, 1, 28}, "甲辰", "龙", "腊月", "廿九", "除夕", 2},
        KnownDay{"LeapSecondMonth2023", {2023, 3, 22}, "癸卯", "兔", "闰二月", "初一", "", 3},
        // The second day of a leap second month is no 龙抬头.
        KnownDay{"NoFestivalInLeapMonth", {2023, 3, 23}, "癸卯", "兔", "闰二月", "初二", "", 4},
        KnownDay{"LeapSixthMonth2025", {2025, 7, 25}, "乙巳", "蛇", "闰六月", "初一", "", 5},
        KnownDay{"WinterSolstice2026", {2026, 12, 22}, "丙午", "马", "冬月", "十四", "冬至", 2},
        KnownDay{"QingmingIsASolarTerm", {2026, 4, 5}, "丙午", "马", "二月", "十八", "清明", 7},
        KnownDay{"MidAutumn2026", {2026, 9, 25}, "丙午", "马", "八月", "十五", "中秋节", 5},
        KnownDay{"OrdinaryDayHasNoNote", {2026, 12, 15}, "丙午", "马", "冬月", "初七", "", 2},
        KnownDay{"GregorianHolidayIsNoNote", {2026, 10, 1}, "丙午", "马", "八月", "廿一", "", 4},
        KnownDay{"LastDayInRange", {2100, 12, 31}, "庚申", "猴", "腊月", "初一", "", 5}),
    KnownDayName);

// Days the earlier table-driven calendar got wrong, as the published calendars give them: solar terms
// less than two hours before or after Beijing midnight, new moons late in the evening or just after
// midnight, the first day of the range, and leap months.
INSTANTIATE_TEST_SUITE_P(
    PublishedHardCases, LunarDateKnownDays,
    ::testing::Values(
        // 春分 2018 at 00:15 on 03-21.
        KnownDay{"SpringEquinox2018JustAfterMidnight", {2018, 3, 21}, "戊戌", "狗", "二月", "初五", "春分", 3},
        KnownDay{"DayBeforeSpringEquinox2018", {2018, 3, 20}, "戊戌", "狗", "二月", "初四", "", 2},
        // 夏至 2023 at 22:58 on 06-21, the day before 端午.
        KnownDay{"SummerSolstice2023LateEvening", {2023, 6, 21}, "癸卯", "兔", "五月", "初四", "夏至", 3},
        KnownDay{"DragonBoat2023WithoutTerm", {2023, 6, 22}, "癸卯", "兔", "五月", "初五", "端午节", 4},
        KnownDay{"EndOfHeat2024LateEvening", {2024, 8, 22}, "甲辰", "龙", "七月", "十九", "处暑", 4},
        KnownDay{"GrainInEar2026LateEvening", {2026, 6, 5}, "丙午", "马", "四月", "二十", "芒种", 5},
        // New moon at 20:30 on 1954-11-25.
        KnownDay{"EleventhMonth1954BeginsOnEveningNewMoon", {1954, 11, 25}, "甲午", "马", "冬月", "初一", "", 4},
        KnownDay{"EleventhMonth1956", {1956, 12, 2}, "丙申", "猴", "冬月", "初一", "", 7},
        KnownDay{"FourthMonth2060", {2060, 4, 30}, "庚辰", "龙", "四月", "初一", "", 5},
        // New moon at 00:09 on 1978-09-03, so 中秋 is the 17th.
        KnownDay{"MidAutumn1978AfterMidnightNewMoon", {1978, 9, 17}, "戊午", "马", "八月", "十五", "中秋节", 7},
        KnownDay{"DayBeforeMidAutumn1978", {1978, 9, 16}, "戊午", "马", "八月", "十四", "", 6},
        KnownDay{"SpringFestival1900FirstDayInRange", {1900, 1, 31}, "庚子", "鼠", "正月", "初一", "春节", 3},
        KnownDay{"LeapFourthMonth2020", {2020, 5, 23}, "庚子", "鼠", "闰四月", "初一", "", 6},
        KnownDay{"LeapSecondMonth2023Begins", {2023, 3, 22}, "癸卯", "兔", "闰二月", "初一", "", 3},
        KnownDay{"LeapSixthMonth2025Begins", {2025, 7, 25}, "乙巳", "蛇", "闰六月", "初一", "", 5},
        KnownDay{"LeapEleventhMonth2033", {2033, 12, 22}, "癸丑", "牛", "闰冬月", "初一", "", 4},
        KnownDay{"EleventhMonth2033HoldsWinterSolstice", {2033, 12, 21}, "癸丑", "牛", "冬月", "三十", "冬至", 3},
        KnownDay{"LeapSixthMonth1987", {1987, 7, 26}, "丁卯", "兔", "闰六月", "初一", "", 7},
        KnownDay{"SeventhMonth1987AfterTheLeap", {1987, 8, 24}, "丁卯", "兔", "七月", "初一", "处暑", 1},
        // A festival and a solar term on one day: both, the festival first.
        KnownDay{"NewYearsEveOnBeginningOfSpring2019", {2019, 2, 4}, "戊戌", "狗", "腊月", "三十", "除夕 立春", 1},
        KnownDay{"DragonRaisesHeadOnEquinox2026", {2026, 3, 20}, "丙午", "马", "二月", "初二", "龙抬头 春分", 5}),
    KnownDayName);

TEST(LunarDate, OutsideTheRangeIsInvalid)
{
    // Covers both sides of each bound and a default-constructed QDate. 1900-01-01 and 1900-01-30
    // fall before 春节 1900, so they are out of range even though they lie in that Gregorian year.
    for (const QDate &date : {QDate(1899, 12, 31), QDate(1900, 1, 1), QDate(1900, 1, 30), QDate(2101, 1, 1),
                              QDate(2150, 6, 1), QDate()}) {
        const LunarDate d = LunarDateFor(date);
        EXPECT_FALSE(d.valid) << date.toString(Qt::ISODate).toStdString();
        // An invalid result must also leave its text fields empty, not partly filled.
        EXPECT_TRUE(d.lunarYear.isEmpty());
    }
    // The range begins with 春节 1900.
    EXPECT_TRUE(LunarDateFor(QDate(1900, 1, 31)).valid);
    // The inclusive upper bound. The following day, 2101-01-01, was checked invalid above.
    EXPECT_TRUE(LunarDateFor(QDate(2100, 12, 31)).valid);
}

TEST(LunarDate, LeavesTheProcessLanguageAndLocaleAsTheyWere)
{
    // Save LC_MESSAGES and LANGUAGE first, so the test can both compare against them and put them
    // back.
    const std::string before = std::setlocale(LC_MESSAGES, nullptr);
    const bool hadLanguage = qEnvironmentVariableIsSet("LANGUAGE");
    const QByteArray language = qgetenv("LANGUAGE");
    // A non-Chinese LANGUAGE must not change the Chinese output, and must still be set after the
    // call.
    qputenv("LANGUAGE", "de");
    EXPECT_EQ(LunarDateFor(QDate(2026, 2, 17)).lunarDay, QString::fromUtf8("初一"));
    EXPECT_EQ(qgetenv("LANGUAGE"), QByteArray("de"));
    // With LANGUAGE unset, the call must not set it.
    qunsetenv("LANGUAGE");
    EXPECT_TRUE(LunarDateFor(QDate(2026, 2, 17)).valid);
    EXPECT_FALSE(qEnvironmentVariableIsSet("LANGUAGE"));
    EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), before);
    // Restore the caller's LANGUAGE. If it was unset before, qunsetenv above has already restored
    // that state.
    if (hadLanguage)
        qputenv("LANGUAGE", language);
}

TEST(LunarDate, ChineseTextsAlsoUnderThePlainCLocale)
{
    // LC_ALL can return a composite string for mixed categories. Passing that same string back
    // restores them all.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const LunarDate d = LunarDateFor(QDate(2026, 2, 17));
    // Read LC_MESSAGES after the call but before restoring, so the check sees whether the call
    // changed it.
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(messages, "C");
    EXPECT_EQ(d.lunarYear, QString::fromUtf8("丙午"));
    EXPECT_EQ(d.lunarMonth, QString::fromUtf8("正月"));
}

// The calendar's rules checked on every day of the range. The days are read once for all the
// rules: the first reading computes two hundred years of astronomy.
struct Day {
    // A Gregorian date and its conversion, read once.
    QDate date;
    LunarDate lunar;
};

const QVector<Day> &Days()
{
    // A function-local static is built on first use, once, and shared by every rule checker. Its
    // roughly 73,000 conversions run only once per test process.
    static const QVector<Day> all = [] {
        QVector<Day> days;
        for (QDate date(1900, 1, 31); date <= QDate(2100, 12, 31); date = date.addDays(1))
            days.append({date, LunarDateFor(date)});
        return days;
    }();
    return all;
}

// The day's solar term, if its note has one.
QString TermOf(const LunarDate &lunar)
{
    // A note such as "除夕 立春" yields "立春". A note with no solar term yields an empty string.
    const QStringList parts = lunar.dayNote.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (IsSolarTermName(part))
            return part;
    }
    return {};
}

std::string Iso(const QDate &date) { return date.toString(Qt::ISODate).toStdString(); }

// Measures each month from one 初一 to the next. The range starts on an 初一, so the first month is
// measured too. The last month, starting 2100-12-01, has no following 初一 and goes unchecked. The
// ASSERT returns from this helper only.
void EveryDayIsValidAndMonthsHave29Or30Days()
{
    QDate monthStart;
    for (const Day &d : Days()) {
        ASSERT_TRUE(d.lunar.valid) << Iso(d.date);
        if (d.lunar.lunarDay != QStringLiteral("初一"))
            continue;
        if (monthStart.isValid()) {
            const qint64 length = monthStart.daysTo(d.date);
            EXPECT_TRUE(length == 29 || length == 30) << Iso(monthStart) << " has " << length << " days";
        }
        monthStart = d.date;
    }
}

// Counts the months from one 冬月 初一 to the day before the next. 闰冬月 does not equal 冬月, so a leap
// eleventh month counts as one of the thirteen and does not restart the count. Months before the
// first 冬月 are collected but discarded at the first reset.
void TwelveOrThirteenMonthsBetweenEleventhMonthsWithOneLeapInThirteen()
{
    QDate eleventh;
    QStringList months;   // the months since the last 十一月 began, in order
    for (const Day &d : Days()) {
        if (d.lunar.lunarDay != QStringLiteral("初一"))
            continue;
        if (d.lunar.lunarMonth == QStringLiteral("冬月")) {
            if (eleventh.isValid()) {
                // filter matches substrings, so this counts every month whose name contains 闰.
                const qsizetype leaps = months.filter(QStringLiteral("闰")).size();
                EXPECT_TRUE(months.size() == 12 || months.size() == 13) << Iso(eleventh);
                EXPECT_EQ(leaps, months.size() == 13 ? 1 : 0) << Iso(eleventh) << ": " << months.join(' ').toStdString();
            }
            eleventh = d.date;
            months.clear();
        }
        months << d.lunar.lunarMonth;
    }
    // The last 冬月 begins in the range's final month, so the walk must end there.
    EXPECT_EQ(eleventh, QDate(2100, 12, 1));
}

// The list starts at 小寒 in January, and index plus one, modulo 24, wraps 冬至 back to 小寒. Terms are
// about fifteen days apart, so 14 to 16 allows for the day boundary.
void SolarTermsFollowInOrder14To16DaysApart()
{
    static const QStringList order = QString::fromUtf8(
        "小寒 大寒 立春 雨水 惊蛰 春分 清明 谷雨 立夏 小满 芒种 夏至 "
        "小暑 大暑 立秋 处暑 白露 秋分 寒露 霜降 立冬 小雪 大雪 冬至").split(QLatin1Char(' '));
    QDate previous;
    QString previousName;
    for (const Day &d : Days()) {
        const QString term = TermOf(d.lunar);
        if (term.isEmpty())
            continue;
        if (previous.isValid()) {
            const qint64 gap = previous.daysTo(d.date);
            EXPECT_TRUE(gap >= 14 && gap <= 16) << Iso(previous) << " to " << Iso(d.date);
            EXPECT_EQ(term, order[(order.indexOf(previousName) + 1) % 24]) << Iso(d.date);
        }
        previous = d.date;
        previousName = term;
    }
}

// A principal term lies in the month of its number. The exceptions are the winter years in which
// one month holds two principal terms while another holds none and no leap month is due (1984/85,
// 2033/34, 2052/53): the published calendars number those months by the new moons, as here.
void PrincipalTermsLieInTheirNumberedMonths()
{
    // Index n of principal matches index n of months. For example, 雨水 at 0 belongs in 正月 and 冬至 at
    // 10 in 冬月.
    static const QStringList principal = QString::fromUtf8(
        "雨水 春分 谷雨 小满 夏至 大暑 处暑 秋分 霜降 小雪 冬至 大寒").split(QLatin1Char(' '));
    static const QStringList months = QString::fromUtf8(
        "正月 二月 三月 四月 五月 六月 七月 八月 九月 十月 冬月 腊月").split(QLatin1Char(' '));
    QStringList outside;
    for (const Day &d : Days()) {
        const int number = principal.indexOf(TermOf(d.lunar));
        if (number < 0)
            continue;
        // A leap month never holds a principal term in any year of the range, the exception years
        // included.
        EXPECT_FALSE(d.lunar.lunarMonth.startsWith(QStringLiteral("闰"))) << Iso(d.date);
        if (d.lunar.lunarMonth != months[number])
            outside << d.date.toString(Qt::ISODate) + QLatin1Char(' ') + principal[number] + QLatin1Char(' ')
                           + d.lunar.lunarMonth;
    }
    // The exact list, in date order, of every principal term outside its numbered month. Any new
    // or missing entry fails.
    EXPECT_EQ(outside, QStringList({QStringLiteral("1985-01-20 大寒 冬月"), QStringLiteral("1985-02-19 雨水 腊月"),
                                    QStringLiteral("2033-09-23 秋分 九月"), QStringLiteral("2033-10-23 霜降 十月"),
                                    QStringLiteral("2033-11-22 小雪 冬月"), QStringLiteral("2034-02-18 雨水 腊月"),
                                    QStringLiteral("2053-01-19 大寒 冬月"), QStringLiteral("2053-02-18 雨水 腊月")}));
}

void CyclicYearChangesOnSpringFestival()
{
    // Starts at 1 so each day is compared with the one before it. The first day of the range has
    // no predecessor.
    for (qsizetype i = 1; i < Days().size(); ++i) {
        const Day &d = Days()[i];
        const bool changed = d.lunar.lunarYear != Days()[i - 1].lunar.lunarYear;
        const bool springFestival = d.lunar.lunarMonth == QStringLiteral("正月") && d.lunar.lunarDay == QStringLiteral("初一");
        EXPECT_EQ(changed, springFestival) << Iso(d.date);
        // 春节 must lead the note when present. A solar term may follow it, as 除夕 may be followed by
        // one on the day before.
        EXPECT_EQ(d.lunar.dayNote.startsWith(QStringLiteral("春节")), springFestival) << Iso(d.date);
        EXPECT_EQ(Days()[i - 1].lunar.dayNote.startsWith(QStringLiteral("除夕")), springFestival) << Iso(d.date);
    }
}

TEST(LunarDate, WholeRangeKeepsTheCalendarRules)
{
    {
        SCOPED_TRACE("every day valid, every month 29 or 30 days");
        EveryDayIsValidAndMonthsHave29Or30Days();
    }
    {
        SCOPED_TRACE("12 or 13 months between 十一月 starts, one leap month in 13");
        TwelveOrThirteenMonthsBetweenEleventhMonthsWithOneLeapInThirteen();
    }
    {
        SCOPED_TRACE("solar terms in order, 14 to 16 days apart");
        SolarTermsFollowInOrder14To16DaysApart();
    }
    {
        SCOPED_TRACE("principal terms in their numbered months");
        PrincipalTermsLieInTheirNumberedMonths();
    }
    {
        SCOPED_TRACE("cyclic year changes on 春节, 除夕 the day before");
        CyclicYearChangesOnSpringFestival();
    }
}

} // namespace
