#pragma once

#include <QString>

namespace corvalen {

/**
 * Why a database file cannot serve, in words a ward can act on: the file is missing or unreadable,
 * the database password does not fit it, it is damaged or no database, or it lacks the table the
 * caller needs (and that table cannot be read). Empty when the file opens with `password` and
 * `table` reads. The file is only read; nothing is written or created.
 */
QString DatabaseOpenProblem(const QString &path, const QString &password, const QString &table);

} // namespace corvalen
