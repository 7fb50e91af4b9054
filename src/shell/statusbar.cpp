/*
 * Implements a status bar made of eight sunken plain-text labels laid out left to right, each with
 * its own width. A part number outside 0–7 is ignored when setting, and gives an empty text, zero
 * width or null label when reading. Every width starts at 70. Widths take effect through
 * placeParts, on resize or on setPartWidth. It also builds the lunar-date text.
 */
#include "statusbar.h"

#include "lunardate.h"

#include <QLabel>

namespace corvalen {

StatusBar::StatusBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("状态条1"));
    setFrameShape(QFrame::StyledPanel);
    for (int i = 0; i < kPartCount; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("part") + QString::number(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Plain text, so any markup in the shown values appears literally.
        label->setTextFormat(Qt::PlainText);
        m_parts[static_cast<std::size_t>(i)] = label;
        m_widths[static_cast<std::size_t>(i)] = 70;
    }
}

void StatusBar::setPartText(int part, const QString &text)
{
    if (QLabel *label = partLabel(part))
        label->setText(text);
}

QString StatusBar::partText(int part) const
{
    const QLabel *label = partLabel(part);
    return label ? label->text() : QString();
}

void StatusBar::setPartWidth(int part, int width)
{
    if (part < 0 || part >= kPartCount)
        return;
    // Negative widths clamp to 0: setPartWidth(2, -5) stores 0 and relays out the parts.
    m_widths[static_cast<std::size_t>(part)] = std::max(width, 0);
    placeParts();
}

int StatusBar::partWidth(int part) const
{
    return part >= 0 && part < kPartCount ? m_widths[static_cast<std::size_t>(part)] : 0;
}

QLabel *StatusBar::partLabel(int part) const
{
    return part >= 0 && part < kPartCount ? m_parts[static_cast<std::size_t>(part)] : nullptr;
}

void StatusBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeParts();
}

void StatusBar::placeParts()
{
    // Each part starts where the previous one ends. With widths 70, 70 and 120, parts 0–2 start at
    // x 0, 70 and 140, all at the bar's full height. Nothing clips the parts to the bar's width.
    int x = 0;
    for (int i = 0; i < kPartCount; ++i) {
        const int w = m_widths[static_cast<std::size_t>(i)];
        m_parts[static_cast<std::size_t>(i)]->setGeometry(x, 0, w, height());
        x += w;
    }
}

QString LunarDateText(const LunarDate &date)
{
    static constexpr std::array<char16_t, 7> kWeekdays{u'一', u'二', u'三', u'四',
                                                       u'五', u'六', u'日'};
    QString text = date.lunarYear + QStringLiteral("年（") + date.zodiac + QStringLiteral("）")
                   + date.lunarMonth + date.lunarDay + QStringLiteral("  ") + date.dayNote
                   + QStringLiteral("  星期");
    // Weekday 7 picks index 6, "日". A number outside 1–7 leaves the text ending in "星期".
    if (date.weekday >= 1 && date.weekday <= 7)
        text += QChar(kWeekdays[static_cast<std::size_t>(date.weekday - 1)]);
    return text;
}

} // namespace corvalen
