#pragma once

#include <QString>

namespace corvalen {

/** The about box's text: the product name indented by six spaces, an empty line, the rights line. */
inline QString AboutText(const QString &rightsLine)
{
    return QStringLiteral("      电子Corvalen\n\n") + rightsLine;
}

} // namespace corvalen
