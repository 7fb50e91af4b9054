#include "textfit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <cmath>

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
    // Laid out line by line as a text box lays out its paragraphs. A line of Han characters is set
    // in a fallback face, often taller than the box's own face: every line counts at least that.
    const auto lineHeight = [&font](const QString &sample) {
        QTextLayout layout(sample, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1 << 16);
        layout.endLayout();
        return line.height();
    };
    const qreal minimum = std::max(lineHeight(QStringLiteral("汉")), lineHeight(QStringLiteral("Ag")));
    const qreal textWidth = std::max(1, width - 2 * (frame + margin));
    qreal height = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(textWidth);
            height += std::max(line.height(), minimum);
        }
        layout.endLayout();
    }
    // One line to spare: a box decides on its scroll bar by whole lines of its own face.
    return int(std::ceil(height + minimum)) + 2 * (frame + margin) + 2;
}

} // namespace corvalen
