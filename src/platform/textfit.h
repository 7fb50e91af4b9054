#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QFont;
class QPushButton;
class QWidget;

namespace corvalen {

/**
 * Widths that hold a control's text whole in the faces the program runs with. The ward's forms give
 * pixel sizes made for other faces; the layouts keep those sizes where the text fits and take these
 * where it does not.
 */

/** Width a combo box needs to show `text` whole in its field, frame and arrow included. */
int ComboWidthFor(const QComboBox &combo, const QString &text);
/** Width a combo box needs for the longest of its items and of `moreTexts`. */
int ComboWidthForItems(const QComboBox &combo, const QStringList &moreTexts = {});
/** Makes the combo's drop-down list at least as wide as its longest entry. */
void FitComboListToItems(QComboBox &combo);
/** Width a push button needs for its caption, without the style's minimum button width. */
int ButtonWidthFor(const QPushButton &button);
/**
 * Height a multi-line box of `width` needs to show `text` without scrolling: the wrapped lines in
 * `font`, the box's frame and the document margin of `margin` pixels on each side.
 */
int TextBoxHeightFor(const QFont &font, const QString &text, int width, int frame, int margin);

} // namespace corvalen
