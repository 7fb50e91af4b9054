// The users table of mbk.mdb as the login and user-administration tests read it back.
#pragma once

#include "database.h"

#include <QList>
#include <QString>

namespace corvalen::test {

/** The row the program keeps for the last user signed in; never a user of its own. */
inline const QString kLastUserRow = QStringLiteral("退出记录");

struct UserRow {
    QString name;
    QString password; // stored as it stands (a hash, or for the last-user row nothing)
    QString level;
    bool remember = false;
    bool operator==(const UserRow &) const = default;
};

/** Every row of 用户 in stored order; none when mbk.mdb cannot be opened with `password`. */
inline QList<UserRow> ReadUserRows(const QString &mbkPath, const QString &password)
{
    QList<UserRow> rows;
    DbConnection db;
    RecordSet set;
    if (DbConnectAccess(db, mbkPath, password) != 1)
        return rows;
    DbSetConnection(set, db);
    DbOpenTable(set, QStringLiteral("用户"));
    for (DbMoveFirst(set); !set.atEnd(); DbMoveNext(set)) {
        UserRow row;
        DbReadText(set, QStringLiteral("用户"), row.name);
        DbReadText(set, QStringLiteral("密码"), row.password);
        DbReadText(set, QStringLiteral("级别"), row.level);
        DbReadBool(set, QStringLiteral("密码记忆"), row.remember);
        rows << row;
    }
    return rows;
}

/** The row of `name`, or an empty row when there is none. */
inline UserRow FindUserRow(const QList<UserRow> &rows, const QString &name)
{
    for (const UserRow &row : rows)
        if (row.name == name)
            return row;
    return {};
}

} // namespace corvalen::test
