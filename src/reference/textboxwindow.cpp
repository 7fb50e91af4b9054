#include "textboxwindow.h"

#include "referencetexts.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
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
}

QString TextBoxWindow::text() const
{
    return m_box->toPlainText();
}

SolarTermsWindow::SolarTermsWindow(QWidget *parent)
    : TextBoxWindow(parent, QStringLiteral("农历24节气表"), {341, 198}, SolarTermsText(), Plain)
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
}

} // namespace corvalen
