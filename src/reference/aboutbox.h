#pragma once

#include "platform/commandline.h"

#include <QString>

namespace corvalen {

/**
 * The about box's text: the product name with the program's version, indented by six spaces, an
 * empty line, the rights line.
 */
inline QString AboutText(const QString &rightsLine)
{
    return QStringLiteral("      电子Corvalen ") + ProgramVersion() + QStringLiteral("\n\n") + rightsLine;
}

} // namespace corvalen
