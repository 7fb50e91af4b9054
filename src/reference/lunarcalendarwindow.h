#pragma once

#include <QColor>
#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace corvalen {

/**
 * The lunar month calendar: a grid of the Gregorian days of one month (Monday first), each with its
 * lunar day name; the first day of a lunar month shows the month's name, and solar terms and
 * traditional festivals show their names in their own colours. The month is browsed with the
 * buttons and chosen with the year and month selectors; a line below the grid gives the full
 * lunar date of the selected day.
 */
class LunarCalendarWindow final : public QDialog {
public:
    explicit LunarCalendarWindow(QWidget *parent = nullptr, const QDate &today = QDate::currentDate());

    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 2100;
    static QColor festivalColour() { return QColor(0xC0, 0x00, 0x00); }
    static QColor solarTermColour() { return QColor(0x00, 0x70, 0x30); }

    void showMonth(int year, int month);
    void showPreviousMonth();
    void showNextMonth();
    void showPreviousYear();
    void showNextYear();
    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }

    /** The grid cell of a day shown in the grid, or nullptr. */
    QTableWidgetItem *cellOf(const QDate &date) const;
    /** The line below the grid. */
    QString selectedDayText() const;

private:
    void fillGrid();
    void selectDate(const QDate &date);

    QDate m_today;
    int m_year = 0;
    int m_month = 0;
    QSpinBox *m_yearBox = nullptr;
    QComboBox *m_monthBox = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_dayLine = nullptr;
    bool m_filling = false;
};

} // namespace corvalen
