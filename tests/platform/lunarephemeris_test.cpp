#include "lunarephemeris.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace corvalen;
using namespace corvalen::lunarephemeris;

namespace {

struct PublishedInstant {
    const char *name;
    enum Kind { Term, NewMoon } kind;
    int year;        // for a term: its Gregorian year
    int index;       // for a term: 0 = 小寒 … 23 = 冬至
    QDate date;      // for a new moon: a day near it; for both: the published Beijing-time day
    QTime time;      // published Beijing time, to the minute
};

void PrintTo(const PublishedInstant &p, std::ostream *os) { *os << p.name; }

class LunarEphemerisPublished : public ::testing::TestWithParam<PublishedInstant> {};

// The instants almanacs give; each within a minute (the positions' own error is a few seconds, the
// published times are rounded to the minute).
TEST_P(LunarEphemerisPublished, AgreesWithinAMinute)
{
    const PublishedInstant &p = GetParam();
    const double ut = p.kind == PublishedInstant::Term
                          ? SolarTermUt(p.year, p.index)
                          : NewMoonUt(LunationNear(double(p.date.toJulianDay())));
    const QDateTime beijing = BeijingTime(ut);
    const QDateTime expected(p.date, p.time, QTimeZone(8 * 3600));
    EXPECT_LE(std::abs(beijing.secsTo(expected)), 60) << beijing.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(QDate::fromJulianDay(BeijingDay(ut)), p.date);
}

INSTANTIATE_TEST_SUITE_P(
    Instants, LunarEphemerisPublished,
    ::testing::Values(
        PublishedInstant{"SpringEquinox2018", PublishedInstant::Term, 2018, 5, {2018, 3, 21}, {0, 15}},
        PublishedInstant{"SummerSolstice2023", PublishedInstant::Term, 2023, 11, {2023, 6, 21}, {22, 58}},
        PublishedInstant{"EndOfHeat2024", PublishedInstant::Term, 2024, 15, {2024, 8, 22}, {22, 55}},
        PublishedInstant{"GrainInEar2026", PublishedInstant::Term, 2026, 10, {2026, 6, 5}, {23, 48}},
        PublishedInstant{"WinterSolstice2000", PublishedInstant::Term, 2000, 23, {2000, 12, 21}, {21, 37}},
        PublishedInstant{"NewMoon1954November", PublishedInstant::NewMoon, 0, 0, {1954, 11, 25}, {20, 30}},
        PublishedInstant{"NewMoon1978September", PublishedInstant::NewMoon, 0, 0, {1978, 9, 3}, {0, 9}},
        PublishedInstant{"NewMoon2000January", PublishedInstant::NewMoon, 0, 0, {2000, 1, 7}, {2, 14}}),
    [](const ::testing::TestParamInfo<PublishedInstant> &info) { return std::string(info.param.name); });

TEST(LunarEphemeris, BeijingLocalMeanTimeBefore1929)
{
    // 1928-12-31 15:00 UT is still local mean time; 17:00 UT is zone time.
    const double before = 2425611.5 + 15.0 / 24.0;
    const double after = 2425611.5 + 17.0 / 24.0;
    EXPECT_EQ(BeijingTime(before).offsetFromUtc(), 7 * 3600 + 45 * 60 + 40);
    EXPECT_EQ(BeijingTime(before).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("1928-12-31 22:45:40"));
    EXPECT_EQ(BeijingTime(after).offsetFromUtc(), 8 * 3600);
    EXPECT_EQ(BeijingTime(after).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("1929-01-01 01:00:00"));
    // 15:59 UT on 1928-12-31 is 23:44:40 local mean time: still the 31st, though 23:59 at UTC+8.
    EXPECT_EQ(QDate::fromJulianDay(BeijingDay(2425611.5 + (15.0 + 59.0 / 60.0) / 24.0)), QDate(1928, 12, 31));
    EXPECT_EQ(QDate::fromJulianDay(BeijingDay(2425611.5 + (16.0 + 1.0 / 60.0) / 24.0)), QDate(1929, 1, 1));
}

TEST(LunarEphemeris, DeltaTFollowsTheObservedValues)
{
    // TT − UT as observed: about 64 s in 2000, 69 s in 2020, −3 s in 1900.
    EXPECT_NEAR(DeltaTSeconds(2451545.0), 63.8, 0.5);
    EXPECT_NEAR(DeltaTSeconds(2458849.5), 69.4, 3.0);
    EXPECT_NEAR(DeltaTSeconds(2415020.5), -2.7, 0.5);
}

TEST(LunarEphemeris, PrincipalTermsAreTheOddIndices)
{
    EXPECT_STREQ(SolarTermName(0), "小寒");
    EXPECT_STREQ(SolarTermName(23), "冬至");
    EXPECT_TRUE(IsPrincipalTerm(1));    // 大寒
    EXPECT_TRUE(IsPrincipalTerm(23));   // 冬至
    EXPECT_FALSE(IsPrincipalTerm(2));   // 立春
}

} // namespace

// The calendar trusts the first guess of a term to tell the days it cannot fall on: over the whole
// range it must stay well within the two days' margin it is given.
TEST(LunarEphemeris, TermGuessStaysWithinHoursOfTheInstant)
{
    double worst = 0;
    for (int year = 1899; year <= 2100; ++year) {
        for (int index = 0; index < 24; ++index)
            worst = std::max(worst, std::abs(SolarTermGuessUt(year, index) - SolarTermUt(year, index)));
    }
    EXPECT_LT(worst, 0.25);
}
