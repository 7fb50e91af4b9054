// The lunar date of one day and the lunar month grid: the first use of a year (its new moons and
// solar terms computed from the sun's and moon's positions) and the cached case the status bar and
// the grid meet afterwards, beside the table-driven library the program used before, where it is
// installed. Run inside a QApplication, as in the program. A first use runs in a child process
// forked for each iteration: what it computes is gone with the child, so every iteration and
// every repetition meets the years uncomputed, as a freshly started program does.
#include "lunarcalendarwindow.h"
#include "lunardate.h"

#include <QApplication>
#include <QDate>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#ifdef CORVALEN_BENCH_OLD_LUNAR
#include <lunar-date/lunar-date.h>
#endif

using namespace corvalen;

namespace {

/**
 * The wall time of `work` in a child forked for it, measured by the child; -1 when the child
 * could not run or report. The parent's caches stay as they were.
 */
double SecondsInFreshProcess(const std::function<void()> &work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool written = write(pipeEnds[1], &seconds, sizeof seconds) == sizeof seconds;
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    double seconds = -1;
    if (child < 0 || read(pipeEnds[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return seconds;
}

/** One iteration's time from a fresh process, or the benchmark stops with the reason. */
bool TimeFresh(benchmark::State &state, const std::function<void()> &work)
{
    const double seconds = SecondsInFreshProcess(work);
    if (seconds < 0) {
        state.SkipWithError("the child process of the first use did not report");
        return false;
    }
    state.SetIterationTime(seconds);
    return true;
}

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
    for (auto _ : state)
        if (!TimeFresh(state, [] { ReadEveryDay(QDate(1930, 1, 1), QDate(2029, 12, 31)); }))
            break;
    state.SetItemsProcessed(state.iterations() * QDate(1930, 1, 1).daysTo(QDate(2030, 1, 1)));
}

void BM_LunarDateForCachedYear(benchmark::State &state)
{
    ReadEveryDay(QDate(2026, 1, 1), QDate(2026, 12, 31));
    qint64 days = 0;
    for (auto _ : state)
        days += ReadEveryDay(QDate(2026, 1, 1), QDate(2026, 12, 31));
    state.SetItemsProcessed(days);
}

// A year the calendar has not computed yet: the grid pays for its astronomy. The window stands
// (with its own year computed) before the child is forked, as when the user turns to another year.
void BM_MonthGridFirstUseOfAYear(benchmark::State &state)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 6, 15));
    for (auto _ : state)
        if (!TimeFresh(state, [&window] { window.showMonth(2040, 6); }))
            break;
}

// A year far from any computed one: none of its new moons or terms is shared with a cached year.
void BM_MonthGridFirstUseOfAnIsolatedYear(benchmark::State &state)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 6, 15));
    for (auto _ : state)
        if (!TimeFresh(state, [&window] { window.showMonth(2062, 6); }))
            break;
}

// The first grid of a freshly started program: the window made and its month shown, nothing computed before.
void BM_MonthGridFirstUseInAFreshProcess(benchmark::State &state)
{
    for (auto _ : state)
        if (!TimeFresh(state, [] {
                LunarCalendarWindow window(nullptr, QDate(2033, 6, 15));
                window.showMonth(2033, 6);
            }))
            break;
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

BENCHMARK(BM_LunarDateForCenturyFirstUse)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthGridFirstUseOfAYear)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthGridFirstUseOfAnIsolatedYear)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthGridFirstUseInAFreshProcess)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LunarDateForCachedYear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthGridCached)->Unit(benchmark::kMillisecond);
#ifdef CORVALEN_BENCH_OLD_LUNAR
BENCHMARK(BM_TableLibraryDay)->Unit(benchmark::kMicrosecond);
#endif
