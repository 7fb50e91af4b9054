#pragma once

#include <QString>

class QLineEdit;

namespace corvalen {

/**
 * Password boxes of the login and users windows. A box is in password entry from its creation, so
 * no way into it (mouse, Tab, the focus at start) shows a typed character or hands it to
 * accessibility tools as text; its design text is a placeholder shown only while it is empty.
 */
void MakePasswordBox(QLineEdit *box, const QString &placeholder = QString());

/**
 * Empties the box. The characters it held are overwritten first, as far as the box's own text
 * is concerned: a copy still held elsewhere keeps them until that holder wipes it.
 */
void EmptyPasswordBox(QLineEdit *box);

/** Overwrites the characters of `text` when it holds the only reference to them, then empties it. */
void WipeText(QString &text);

} // namespace corvalen
