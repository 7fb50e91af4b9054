#pragma once

#include <QFrame>
#include <QString>

#include <array>

class QLabel;

namespace corvalen {

struct LunarDate;

/**
 * The status bar `状态条1`: eight parts side by side, numbered from 0, each with a width and a text.
 * It is placed by the main window's layout like any other control.
 */
class StatusBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPartCount = 8;

    explicit StatusBar(QWidget *parent = nullptr);

    void setPartText(int part, const QString &text);
    QString partText(int part) const;
    void setPartWidth(int part, int width);
    int partWidth(int part) const;
    QLabel *partLabel(int part) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeParts();
    std::array<QLabel *, kPartCount> m_parts{};
    std::array<int, kPartCount> m_widths{};
};

/**
 * The lunar date text of the status bar: year + "年（" + zodiac + "）" + month + day + two spaces +
 * day note + "  星期" + the weekday character ("一" … "日" for 1 … 7, nothing for any other number).
 */
QString LunarDateText(const LunarDate &date);

} // namespace corvalen
