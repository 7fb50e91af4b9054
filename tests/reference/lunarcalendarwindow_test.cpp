/*
 * Checks the lunar calendar window: the text and colour of day cells for known festivals and solar
 * terms, a Monday-first grid covering the shown month, browsing by buttons and by the year and
 * month selectors up to the end of the supported range, the selected-day line, and days before
 * that range. Each test builds its own window on a start date, so the tests share no state.
 */
#include "qstringprint.h"
#include "lunarcalendarwindow.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace corvalen;

namespace {

// One expected cell: the date, the text expected after the day number and its newline, and which
// colour the cell must carry.
struct MarkedDay {
    QDate date;
    const char *second;  // the line under the day number
    // None means the cell carries neither the festival colour nor the solar-term colour.
    enum Mark { None, Festival, Term } mark;
};

TEST(LunarCalendarWindow, DaysCarryTheirLunarNamesAndMarks)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 2, 10));
    EXPECT_TRUE(window.windowTitle().isEmpty());
    EXPECT_EQ(window.size(), QSize(369, 292));
    const MarkedDay days[] = {
        {{2026, 2, 17}, "春节", MarkedDay::Festival},
        {{2026, 2, 16}, "除夕", MarkedDay::Festival},
        {{2026, 2, 18}, "雨水", MarkedDay::Term},
        {{2026, 2, 19}, "初三", MarkedDay::None},
        {{2026, 3, 3}, "元宵节", MarkedDay::Festival},
        {{2023, 3, 22}, "闰二月", MarkedDay::None},   // first day of a lunar month: its name
        {{2023, 3, 23}, "初二", MarkedDay::None},
        {{2026, 12, 22}, "冬至", MarkedDay::Term},
        {{2026, 4, 5}, "清明", MarkedDay::Term},
        {{2026, 9, 25}, "中秋节", MarkedDay::Festival},
        // A festival and a solar term on one day show both, in the festival's colour.
        {{2026, 3, 20}, "龙抬头 春分", MarkedDay::Festival},
        {{2019, 2, 4}, "除夕 立春", MarkedDay::Festival},
        // 夏至 2023 falls late on the 21st, the day before 端午.
        {{2023, 6, 21}, "夏至", MarkedDay::Term},
        {{2023, 6, 22}, "端午节", MarkedDay::Festival},
    };
    for (const MarkedDay &d : days) {
        SCOPED_TRACE(d.date.toString(Qt::ISODate).toStdString());
        // The table mixes dates from 2019, 2023 and 2026, so each date's month is shown before its
        // cell is looked up.
        window.showMonth(d.date.year(), d.date.month());
        QTableWidgetItem *cell = window.cellOf(d.date);
        ASSERT_NE(cell, nullptr);
        // Cell text is the day number, a newline, then the second line; for 17 February 2026 that
        // gives "17\n春节".
        EXPECT_EQ(cell->text(), QString::number(d.date.day()) + QLatin1Char('\n') + QString::fromUtf8(d.second));
        const QColor colour = cell->foreground().color();
        // Both checks run for every case, so a Festival day must not carry the term colour and a
        // None day carries neither. 20 March 2026 also has a term but expects only the festival
        // colour.
        EXPECT_EQ(colour == LunarCalendarWindow::festivalColour(), d.mark == MarkedDay::Festival);
        EXPECT_EQ(colour == LunarCalendarWindow::solarTermColour(), d.mark == MarkedDay::Term);
    }
}

TEST(LunarCalendarWindow, GridStartsOnMondayAndCoversTheMonth)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 2, 10));
    // The grid is found by its object name, so the window must keep that name.
    auto *grid = window.findChild<QTableWidget *>(QStringLiteral("月历表"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("一"));
    EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), QStringLiteral("日"));
    // 1 February 2026 is a Sunday: the first row begins on Monday 26 January.
    EXPECT_EQ(grid->item(0, 0)->data(Qt::UserRole).toDate(), QDate(2026, 1, 26));
    // Each cell stores its date under Qt::UserRole, so the first row ends on Sunday 1 February in
    // column 6.
    EXPECT_EQ(grid->item(0, 6)->data(Qt::UserRole).toDate(), QDate(2026, 2, 1));
    // Every one of February's 28 days must have a cell in the grid shown for it.
    for (int day = 1; day <= 28; ++day)
        EXPECT_NE(window.cellOf(QDate(2026, 2, day)), nullptr) << day;
}

TEST(LunarCalendarWindow, BrowsesByButtonsAndSelectors)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 12, 15));
    EXPECT_EQ(window.shownYear(), 2026);
    EXPECT_EQ(window.shownMonth(), 12);
    // Moving one month on from December rolls over to January of the next year.
    window.showNextMonth();
    EXPECT_EQ(window.shownYear(), 2027);
    EXPECT_EQ(window.shownMonth(), 1);
    window.showPreviousMonth();
    window.showPreviousMonth();
    // Two steps back from January 2027 land on November 2026, and one year back then gives
    // November 2025.
    EXPECT_EQ(window.shownMonth(), 11);
    window.showPreviousYear();
    EXPECT_EQ(window.shownYear(), 2025);

    auto *year = window.findChild<QSpinBox *>(QStringLiteral("年份框"));
    auto *month = window.findChild<QComboBox *>(QStringLiteral("月份框"));
    ASSERT_TRUE(year && month);
    EXPECT_EQ(year->value(), 2025);
    // The selectors follow the shown month. The combo index is zero-based, so November is 10.
    EXPECT_EQ(month->currentIndex(), 10);
    year->setValue(2023);
    month->setCurrentIndex(2);
    // Changing only the spin box and the combo box moves the window to March 2023, whose grid
    // holds 22 March.
    EXPECT_EQ(window.shownYear(), 2023);
    EXPECT_EQ(window.shownMonth(), 3);
    EXPECT_NE(window.cellOf(QDate(2023, 3, 22)), nullptr);

    // The range ends where the calendar's does.
    window.showMonth(2100, 12);
    window.showNextMonth();
    window.showNextYear();
    // Past December 2100, neither the month step nor the year step moves on.
    EXPECT_EQ(window.shownYear(), 2100);
    EXPECT_EQ(window.shownMonth(), 12);
}

TEST(LunarCalendarWindow, SelectedDayLineGivesTheFullLunarDate)
{
    LunarCalendarWindow window(nullptr, QDate(2026, 2, 17));
    EXPECT_EQ(window.selectedDayText(), QStringLiteral("2026年2月17日  农历丙午年（马）正月初一  春节"));
    auto *grid = window.findChild<QTableWidget *>(QStringLiteral("月历表"));
    grid->setCurrentItem(window.cellOf(QDate(2026, 2, 19)));
    // Making another cell current updates the line. 19 February has no festival, so nothing
    // follows the lunar day.
    EXPECT_EQ(window.selectedDayText(), QStringLiteral("2026年2月19日  农历丙午年（马）正月初三"));
}

TEST(LunarCalendarWindow, DaysBeforeTheLibraryRangeShowOnlyTheirNumber)
{
    LunarCalendarWindow window(nullptr, QDate(1900, 1, 10));
    QTableWidgetItem *cell = window.cellOf(QDate(1900, 1, 10));
    ASSERT_NE(cell, nullptr);
    // Outside the library's range, the second line is empty but the newline stays, and the
    // selected-day line keeps only the Gregorian date.
    EXPECT_EQ(cell->text(), QStringLiteral("10\n"));
    EXPECT_EQ(window.selectedDayText(), QStringLiteral("1900年1月10日"));
}

} // namespace
