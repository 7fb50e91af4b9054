/*
 * Resolves a relative path against the program's run directory through QDir's path joining.
 */
#include "programvalues.h"

#include <QDir>

namespace corvalen {

QString ProgramValues::path(const QString &relative) const
{
    return QDir(runDirectory).filePath(relative);
}

} // namespace corvalen
