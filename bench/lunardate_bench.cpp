// The lunar date of one day and the lunar month grid: the first use of a year (its new moons and
// solar terms computed from the sun's and moon's positions) and the cached case the status bar and
// the grid meet afterwards, beside the table-driven library the program used before, where it is
// installed. Run inside a QApplication, as in the program.
#include "lunarcalendarwindow.h"
#include "lunardate.h"

#include <QApplication>
#include <QDate>

#include <benchmark/benchmark.h>

#ifdef CORVALEN_BENCH_OLD_LUNAR
#include <lunar-date/lunar-date.h>
#endif

using namespace corvalen;

namespace {

qint64 ReadEveryDay(const QDate &first, const QDate &last)
{
    qint64 days = 0;
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        benchmark::DoNotOptimize(LunarDateFor(date));
        ++days;
    }
    return days;
}

// Every day of a century whose years nothing else here touches: each year is computed once, so
// the time per day is the amortized cost with the astronomy included.
void BM_LunarDateForCenturyFirstUse(benchmark::State &state)
{
    qint64 days = 0;
    for (auto _ : state)
        days += ReadEveryDay(QDate(1930, 1, 1), QDate(2029, 12, 31));
    state.SetItemsProcessed(days);
}

void BM_LunarDateForCachedYear(benchmark::State &state)
{
    ReadEveryDay(QDate(2026, 1, 1), QDate(2026, 12, 31));
    qint64 days = 0;
    for (auto _ : state)
        days += ReadEveryDay(QDate(2026, 1, 1), QDate(2026, 12, 31));
    state.SetItemsProcessed(days);
}

// A year the calendar has not computed yet: the grid pays for its astronomy.
void BM_MonthGridFirstUseOfAYear(benchmark::State &state)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 6, 15));
    int year = 2040;
    for (auto _ : state)
        window.showMonth(year++, 6);
}

// A year far from any computed one: none of its new moons or terms is shared with a cached year.
void BM_MonthGridFirstUseOfAnIsolatedYear(benchmark::State &state)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 6, 15));
    int year = 2062;
    for (auto _ : state) {
        window.showMonth(year, 6);
        year += 3;
    }
}

void BM_MonthGridCached(benchmark::State &state)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 6, 15));
    for (int month = 1; month <= 12; ++month)
        window.showMonth(2026, month);
    int month = 0;
    for (auto _ : state)
        window.showMonth(2026, month++ % 12 + 1);
}

#ifdef CORVALEN_BENCH_OLD_LUNAR
// What the earlier layer asked the library for one day: the date set, six texts and the holidays.
void BM_TableLibraryDay(benchmark::State &state)
{
    qint64 days = 0;
    for (auto _ : state) {
        for (QDate date(2026, 1, 1); date <= QDate(2026, 12, 31); date = date.addDays(1)) {
            ::LunarDate *lunar = lunar_date_new();
            lunar_date_set_solar_date(lunar, GDateYear(date.year()), GDateMonth(date.month()),
                                      GDateDay(date.day()), 12, nullptr);
            for (const char *format : {"%(Y60)", "%(shengxiao)", "%(YUE)", "%(RI)", "%(yue)", "%(ri)"})
                g_free(lunar_date_strftime(lunar, format));
            g_free(lunar_date_get_holiday(lunar, "|"));
            lunar_date_free(lunar);
            ++days;
        }
    }
    state.SetItemsProcessed(days);
}
#endif

} // namespace

BENCHMARK(BM_LunarDateForCenturyFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthGridFirstUseOfAYear)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthGridFirstUseOfAnIsolatedYear)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LunarDateForCachedYear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthGridCached)->Unit(benchmark::kMillisecond);
#ifdef CORVALEN_BENCH_OLD_LUNAR
BENCHMARK(BM_TableLibraryDay)->Unit(benchmark::kMicrosecond);
#endif
