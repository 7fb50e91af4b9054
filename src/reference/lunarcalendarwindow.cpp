/*
 * Shows one Gregorian month as a 6 by 7 table of days with their lunar names, with navigation
 * controls above it and a label below for the selected day. showMonth clamps and stores the year
 * and month, sets the year and month selectors, and then fillGrid rebuilds all 42 cells; each cell
 * keeps its date under kDateRole. Picking a cell calls selectDate, which rewrites the label; a
 * direct call also moves the current cell to the date. m_filling is raised whenever the code
 * itself changes a selector or the table, so the resulting change signals do not call back into
 * showMonth or selectDate.
 */
#include "lunarcalendarwindow.h"

#include "lunardate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvalen {

namespace {

// Cells keep their Gregorian date under this role; cellOf and the current-item handler read it
// back.
constexpr int kDateRole = Qt::UserRole;

const char *const kWeekdays[7] = {"一", "二", "三", "四", "五", "六", "日"};

// Auto-default is off so that a focused navigation button is not made the dialog's default button.
QPushButton *NavButton(QWidget *parent, const char *text, const char *tip)
{
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setToolTip(QString::fromUtf8(tip));
    button->setAutoDefault(false);
    button->setFixedWidth(30);
    return button;
}

} // namespace

LunarCalendarWindow::LunarCalendarWindow(QWidget *parent, const QDate &today)
    : QDialog(parent), m_today(today)
{
    setWindowTitle(QString());
    resize(369, 292);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto *bar = new QHBoxLayout;
    auto *previousYear = NavButton(this, "«", "上一年");
    auto *previousMonth = NavButton(this, "‹", "上一月");
    m_yearBox = new QSpinBox(this);
    m_yearBox->setObjectName(QStringLiteral("年份框"));
    m_yearBox->setRange(kFirstYear, kLastYear);
    m_yearBox->setSuffix(QStringLiteral("年"));
    m_monthBox = new QComboBox(this);
    m_monthBox->setObjectName(QStringLiteral("月份框"));
    for (int month = 1; month <= 12; ++month)
        m_monthBox->addItem(QString::number(month) + QStringLiteral("月"), month);
    auto *nextMonth = NavButton(this, "›", "下一月");
    auto *nextYear = NavButton(this, "»", "下一年");
    auto *todayButton = new QPushButton(QStringLiteral("今天"), this);
    todayButton->setAutoDefault(false);
    bar->addWidget(previousYear);
    bar->addWidget(previousMonth);
    bar->addWidget(m_yearBox, 1);
    bar->addWidget(m_monthBox, 1);
    bar->addWidget(nextMonth);
    bar->addWidget(nextYear);
    bar->addWidget(todayButton);
    layout->addLayout(bar);

    // Six rows are enough for any month: a 31-day month starting on a Sunday has six leading days,
    // and 6 + 31 = 37 cells fit in 42.
    m_grid = new QTableWidget(6, 7, this);
    m_grid->setObjectName(QStringLiteral("月历表"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setShowGrid(false);
    QStringList heads;
    for (const char *day : kWeekdays)
        heads << QString::fromUtf8(day);
    m_grid->setHorizontalHeaderLabels(heads);
    layout->addWidget(m_grid, 1);

    m_dayLine = new QLabel(this);
    m_dayLine->setObjectName(QStringLiteral("农历日期"));
    layout->addWidget(m_dayLine);

    connect(previousYear, &QPushButton::clicked, this, [this] { showPreviousYear(); });
    connect(previousMonth, &QPushButton::clicked, this, [this] { showPreviousMonth(); });
    connect(nextMonth, &QPushButton::clicked, this, [this] { showNextMonth(); });
    connect(nextYear, &QPushButton::clicked, this, [this] { showNextYear(); });
    // showMonth must come first so that the day's cell exists when selectDate makes it current.
    connect(todayButton, &QPushButton::clicked, this, [this] {
        showMonth(m_today.year(), m_today.month());
        selectDate(m_today);
    });
    connect(m_yearBox, &QSpinBox::valueChanged, this, [this](int year) {
        if (!m_filling)
            showMonth(year, m_month);
    });
    // The month comes from the index, not from the item data; an index of -1 is ignored.
    connect(m_monthBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            showMonth(m_year, index + 1);
    });
    // A null item, as when the table is cleared, leaves the label alone.
    connect(m_grid, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem *item) {
        if (item)
            selectDate(item->data(kDateRole).toDate());
    });

    // An invalid or out-of-range today starts on the first of January 2000, so the first month
    // shown always contains the selected day.
    const QDate start = m_today.isValid() && m_today.year() >= kFirstYear && m_today.year() <= kLastYear
                            ? m_today
                            : QDate(2000, 1, 1);
    showMonth(start.year(), start.month());
    selectDate(start);
}

void LunarCalendarWindow::showMonth(int year, int month)
{
    // Clamping lets the year buttons call this unchecked: at 2100, the next-year button refills
    // the same month.
    year = qBound(kFirstYear, year, kLastYear);
    month = qBound(1, month, 12);
    m_year = year;
    m_month = month;
    m_filling = true;
    m_yearBox->setValue(year);
    m_monthBox->setCurrentIndex(month - 1);
    m_filling = false;
    fillGrid();
}

void LunarCalendarWindow::showPreviousMonth()
{
    // In January of kFirstYear, and in December of kLastYear below, the call does nothing.
    if (m_month > 1)
        showMonth(m_year, m_month - 1);
    else if (m_year > kFirstYear)
        showMonth(m_year - 1, 12);
}

void LunarCalendarWindow::showNextMonth()
{
    if (m_month < 12)
        showMonth(m_year, m_month + 1);
    else if (m_year < kLastYear)
        showMonth(m_year + 1, 1);
}

void LunarCalendarWindow::showPreviousYear() { showMonth(m_year - 1, m_month); }
void LunarCalendarWindow::showNextYear() { showMonth(m_year + 1, m_month); }

void LunarCalendarWindow::fillGrid()
{
    // While filling, selectDate returns at once, so current-item changes caused by clearing and
    // setting cells leave the label unchanged.
    m_filling = true;
    m_grid->clearContents();
    const QDate first(m_year, m_month, 1);
    // Steps back to the Monday on or before the first. A month starting on a Wednesday (day 3)
    // starts the grid 2 days earlier; one starting on a Monday starts on the first itself.
    const QDate gridStart = first.addDays(1 - first.dayOfWeek());
    const QColor ordinary = palette().color(QPalette::Text);
    const QColor otherMonth = palette().color(QPalette::Disabled, QPalette::Text);
    for (int cell = 0; cell < 42; ++cell) {
        const QDate date = gridStart.addDays(cell);
        const LunarDate lunar = LunarDateFor(date);
        QString second;
        QColor colour = date.month() == m_month ? ordinary : otherMonth;
        if (lunar.valid) {
            if (!lunar.dayNote.isEmpty()) {
                // A festival and a solar term on one day are both shown; the festival comes first
                // in the note and its colour wins.
                second = lunar.dayNote;
                // Only days of the shown month take the festival or term colour; the term test
                // uses the note's first space-separated word.
                if (date.month() == m_month)
                    colour = IsSolarTermName(second.section(QLatin1Char(' '), 0, 0)) ? solarTermColour()
                                                                                      : festivalColour();
            } else if (lunar.lunarDay == QString::fromUtf8("初一")) {
                // On the first day of a lunar month, the cell shows the month's name instead of
                // the day.
                second = lunar.lunarMonth;
            } else {
                second = lunar.lunarDay;
            }
        }
        // Each cell has two lines: the day of the month and the lunar text. The second line is
        // empty when no lunar date was found.
        auto *item = new QTableWidgetItem(QString::number(date.day()) + QLatin1Char('\n') + second);
        item->setTextAlignment(Qt::AlignCenter);
        item->setData(kDateRole, date);
        item->setForeground(colour);
        if (lunar.valid) {
            QString tip = lunar.lunarYear + QStringLiteral("年（") + lunar.zodiac + QStringLiteral("）")
                          + lunar.lunarMonth + lunar.lunarDay;
            if (!lunar.dayNote.isEmpty())
                tip += QStringLiteral("  ") + lunar.dayNote;
            item->setToolTip(tip);
        }
        if (date == m_today) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        // Cells fill row by row: cell 9 goes to row 1, column 2, a Wednesday.
        m_grid->setItem(cell / 7, cell % 7, item);
    }
    m_filling = false;
}

// Searches every cell. The 42 dates in the grid are distinct, so at most one matches, and days of
// the neighbouring months shown in the grid are found too.
QTableWidgetItem *LunarCalendarWindow::cellOf(const QDate &date) const
{
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        for (int column = 0; column < m_grid->columnCount(); ++column) {
            QTableWidgetItem *item = m_grid->item(row, column);
            if (item && item->data(kDateRole).toDate() == date)
                return item;
        }
    }
    return nullptr;
}

void LunarCalendarWindow::selectDate(const QDate &date)
{
    if (m_filling || !date.isValid())
        return;
    // The current cell moves only when it differs, and only under m_filling, so the signal this
    // raises does not re-enter selectDate. A date outside the grid still updates the label.
    if (QTableWidgetItem *item = cellOf(date); item && m_grid->currentItem() != item) {
        m_filling = true;
        m_grid->setCurrentItem(item);
        m_filling = false;
    }
    const LunarDate lunar = LunarDateFor(date);
    QString line = date.toString(QStringLiteral("yyyy年M月d日"));
    if (lunar.valid) {
        line += QStringLiteral("  农历") + lunar.lunarYear + QStringLiteral("年（") + lunar.zodiac
                + QStringLiteral("）") + lunar.lunarMonth + lunar.lunarDay;
        if (!lunar.dayNote.isEmpty())
            line += QStringLiteral("  ") + lunar.dayNote;
    }
    m_dayLine->setText(line);
}

QString LunarCalendarWindow::selectedDayText() const
{
    return m_dayLine->text();
}

} // namespace corvalen
