#include "textfit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace corvalen {

namespace {

// A line edit keeps two pixels free on each side and one for the caret.
constexpr int kLineEditSlack = 6;

} // namespace

int ComboWidthFor(const QComboBox &combo, const QString &text)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    const QFontMetrics metrics = combo.fontMetrics();
    const QSize contents(metrics.horizontalAdvance(text) + kLineEditSlack, metrics.height());
    return combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &combo).width();
}

int ComboWidthForItems(const QComboBox &combo, const QStringList &moreTexts)
{
    int width = 0;
    for (int i = 0; i < combo.count(); ++i)
        width = std::max(width, ComboWidthFor(combo, combo.itemText(i)));
    for (const QString &text : moreTexts)
        width = std::max(width, ComboWidthFor(combo, text));
    return width;
}

void FitComboListToItems(QComboBox &combo)
{
    QAbstractItemView *view = combo.view();
    const QFontMetrics metrics = view->fontMetrics();
    int widest = 0;
    for (int i = 0; i < combo.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo.itemText(i)));
    // Item margins of the list's style on both sides, the list's frame and a scroll bar that a long
    // list shows beside its entries.
    const int margins = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
    const int frame = 2 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, view);
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    view->setMinimumWidth(widest + margins + frame + scrollBar);
}

int ButtonWidthFor(const QPushButton &button)
{
    const QStyle *style = button.style();
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return button.fontMetrics().horizontalAdvance(button.text()) + 2 * (margin + frame);
}

int TextBoxHeightFor(const QFont &font, const QString &text, int width, int frame, int margin)
{
    const QFontMetrics metrics(font);
    const int textWidth = std::max(1, width - 2 * (frame + margin));
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20),
                                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return bounds.height() + 2 * (frame + margin) + 2;
}

} // namespace corvalen
