#include "lunardate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

using namespace corvalen;

namespace {

struct KnownDay {
    const char *name;
    QDate date;
    const char *year, *zodiac, *month, *day, *note;
    int weekday;
};

void PrintTo(const KnownDay &day, std::ostream *os) { *os << day.name; }

class LunarDateKnownDays : public ::testing::TestWithParam<KnownDay> {};

TEST_P(LunarDateKnownDays, GivesTheCalendarParts)
{
    const KnownDay &k = GetParam();
    const LunarDate d = LunarDateFor(k.date);
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.lunarYear, QString::fromUtf8(k.year));
    EXPECT_EQ(d.zodiac, QString::fromUtf8(k.zodiac));
    EXPECT_EQ(d.lunarMonth, QString::fromUtf8(k.month));
    EXPECT_EQ(d.lunarDay, QString::fromUtf8(k.day));
    EXPECT_EQ(d.dayNote, QString::fromUtf8(k.note));
    EXPECT_EQ(d.weekday, k.weekday);
}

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
        KnownDay{"LastDayInRange", {2100, 12, 31}, "庚申", "猴", "腊月", "初一", "", 5}));

TEST(LunarDate, OutsideTheLibraryRangeIsInvalid)
{
    for (const QDate &date : {QDate(1899, 12, 31), QDate(1900, 1, 1), QDate(2101, 1, 1),
                              QDate(2150, 6, 1), QDate()}) {
        const LunarDate d = LunarDateFor(date);
        EXPECT_FALSE(d.valid) << date.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(d.lunarYear.isEmpty());
    }
    // The first lunar year the library knows begins on 1900-01-31.
    EXPECT_TRUE(LunarDateFor(QDate(1900, 2, 1)).valid);
}

TEST(LunarDate, LeavesTheProcessLanguageAndLocaleAsTheyWere)
{
    const std::string before = std::setlocale(LC_MESSAGES, nullptr);
    const bool hadLanguage = qEnvironmentVariableIsSet("LANGUAGE");
    const QByteArray language = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", "de");
    EXPECT_EQ(LunarDateFor(QDate(2026, 2, 17)).lunarDay, QString::fromUtf8("初一"));
    EXPECT_EQ(qgetenv("LANGUAGE"), QByteArray("de"));
    qunsetenv("LANGUAGE");
    EXPECT_TRUE(LunarDateFor(QDate(2026, 2, 17)).valid);
    EXPECT_FALSE(qEnvironmentVariableIsSet("LANGUAGE"));
    EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), before);
    if (hadLanguage)
        qputenv("LANGUAGE", language);
}

TEST(LunarDate, ChineseTextsAlsoUnderThePlainCLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const LunarDate d = LunarDateFor(QDate(2026, 2, 17));
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(messages, "C");
    EXPECT_EQ(d.lunarYear, QString::fromUtf8("丙午"));
    EXPECT_EQ(d.lunarMonth, QString::fromUtf8("正月"));
}

} // namespace
