#include "textboxwindow.h"

#include "referencetexts.h"
#include "textfit.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvalen {

namespace {

// The grey of a dialog face, behind the two tables that the original forms showed on grey.
const QColor kGrey(0xD4, 0xD0, 0xC8);

} // namespace

TextBoxWindow::TextBoxWindow(QWidget *parent, const QString &title, QSize size, const QString &text,
                             int options)
    : QDialog(parent)
{
    setWindowTitle(title);
    resize(size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_box = new QPlainTextEdit(this);
    m_box->setObjectName(QStringLiteral("文本框1"));
    m_box->setReadOnly(true);
    m_box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The tables line up their columns with spaces; a face of even width keeps them in line.
    QFont font(QStringLiteral("宋体"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    m_box->setFont(font);
    m_box->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 8);
    m_box->setVerticalScrollBarPolicy((options & VerticalScrollBar) ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAsNeeded);
    if (options & GreyBackground) {
        QPalette palette = m_box->palette();
        palette.setColor(QPalette::Base, kGrey);
        m_box->setPalette(palette);
    }
    m_box->setPlainText(text);
    layout->addWidget(m_box);
    if (options & FitLines)
        FitFontToLines(size, text, !(options & VerticalScrollBar));
}

void TextBoxWindow::FitFontToLines(QSize size, const QString &text, bool allLinesShow)
{
    // The form's size was made for a Windows face; the largest size of ours that holds every line
    // of the table unwrapped (and, where the box has no scroll bar, every line) is taken.
    const int frame = m_box->frameWidth();
    const int margin = int(m_box->document()->documentMargin());
    const int scrollBar = allLinesShow ? 0 : m_box->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = size.width() - 2 * (frame + margin) - scrollBar - 4;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QFont font = m_box->font();
    for (int points = font.pointSize(); points >= 6; --points) {
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const bool tallEnough = !allLinesShow
                                || TextBoxHeightFor(font, text, 1 << 20, frame, margin) <= size.height();
        if (widest <= width && tallEnough)
            break;
    }
    m_box->setFont(font);
    m_box->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 8);
}

QString TextBoxWindow::text() const
{
    return m_box->toPlainText();
}

SolarTermsWindow::SolarTermsWindow(QWidget *parent)
    : TextBoxWindow(parent, QStringLiteral("农历24节气表"), {341, 198}, SolarTermsText(), FitLines)
{
}

JoaScoreWindow::JoaScoreWindow(QWidget *parent)
    : TextBoxWindow(parent, QStringLiteral("JOA评分表"), {591, 535}, JoaScoreText(), VerticalScrollBar)
{
}

CervicalTypesWindow::CervicalTypesWindow(QWidget *parent)
    : TextBoxWindow(parent, QStringLiteral("颈椎病分型"), {552, 494}, CervicalTypesText(),
                    VerticalScrollBar | GreyBackground)
{
}

HepatitisBPanelWindow::HepatitisBPanelWindow(QWidget *parent)
    : TextBoxWindow(parent, QStringLiteral("乙肝两对半结果分析表"), {601, 342}, HepatitisBPanelText(),
                    GreyBackground)
{
    // Heading and rows are the text's tab-separated lines; the runs of spaces that lined the text
    // up in a fixed-width box have no place in a cell.
    const QStringList lines = HepatitisBPanelText().split(QLatin1Char('\n'));
    QStringList heading = lines.value(0).split(QLatin1Char('\t'));
    const QString last = heading.takeLast();
    const int gap = last.indexOf(QStringLiteral("   "));
    heading << last.left(gap).trimmed() << last.mid(gap).simplified().remove(QLatin1Char(' '));
    m_table = new QTableWidget(0, int(heading.size()), this);
    m_table->setObjectName(QStringLiteral("表格1"));
    m_table->setHorizontalHeaderLabels(heading);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    m_table->setPalette(textBox()->palette());
    m_table->setFont(textBox()->font());
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() != heading.size())
            continue;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        for (int column = 0; column < int(cells.size()); ++column) {
            QString cell = cells[column].trimmed();
            if (column == int(cells.size()) - 1)
                cell.remove(QLatin1Char(' '));
            auto *item = new QTableWidgetItem(cell);
            item->setTextAlignment(column < int(cells.size()) - 1 ? Qt::AlignCenter
                                                                  : Qt::AlignLeft | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
    }
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column + 1 < m_table->columnCount(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(m_table->columnCount() - 1, QHeaderView::Stretch);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    textBox()->hide();
    layout()->addWidget(m_table);
}

void HepatitisBPanelWindow::showEvent(QShowEvent *event)
{
    TextBoxWindow::showEvent(event);
    // The largest size of the face at which every row shows without scrolling, measured once the
    // table has its place and its analysis column its width.
    QFont font = textBox()->font();
    for (int points = font.pointSize(); points >= 6; --points) {
        font.setPointSize(points);
        m_table->setFont(font);
        m_table->horizontalHeader()->setFont(font);
        m_table->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
        m_table->resizeRowsToContents();
        const int room = m_table->height() - 2 * m_table->frameWidth()
                         - m_table->horizontalHeader()->sizeHint().height();
        if (m_table->verticalHeader()->length() <= room)
            break;
    }
}

} // namespace corvalen
