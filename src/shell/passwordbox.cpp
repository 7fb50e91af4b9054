#include "passwordbox.h"

#include <QLineEdit>

#include <algorithm>

namespace corvalen {

void MakePasswordBox(QLineEdit *box, const QString &placeholder)
{
    box->setEchoMode(QLineEdit::Password);
    box->setPlaceholderText(placeholder);
}

void WipeText(QString &text)
{
    // Writing through data() on a shared text would copy it first and wipe only the copy.
    if (!text.isEmpty() && text.isDetached())
        std::fill(text.data(), text.data() + text.size(), QChar(u'\0'));
    text = QString();
}

void EmptyPasswordBox(QLineEdit *box)
{
    // Holding the box's text while it lets go of it leaves this the last reference, which is then
    // wiped. setText (unlike clear) also drops the box's editing history of typed characters.
    QString held = box->text();
    box->setText(QString());
    WipeText(held);
}

} // namespace corvalen
