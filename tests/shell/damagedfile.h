// Damage done to a database file as another program or a failing disk would do it, for the tests
// of what the doctor is told when a file or one of its tables cannot be read.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <sqlcipher/sqlite3.h>

namespace corvalen::test {

/** Replaces the file by `bytes` under a new inode, as a copy put back over it would. */
inline bool ReplaceFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

/** Another program's handle on the file, through the engine itself. */
struct ForeignHandle {
    sqlite3 *db = nullptr;
    explicit ForeignHandle(const QString &path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
    ~ForeignHandle() { sqlite3_close_v2(db); }
    ForeignHandle(const ForeignHandle &) = delete;
    ForeignHandle &operator=(const ForeignHandle &) = delete;
    bool exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    int integer(const QByteArray &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }
};

/**
 * Zeroes the first leaf page under the root page of `table`: one page of rows reads as garbage. The
 * table must be more than one page long; false when it is not or the file cannot be rewritten.
 */
inline bool ZeroFirstLeafPage(const QString &path, const QString &table)
{
    int pageSize = 0;
    int root = 0;
    {
        ForeignHandle handle(path);
        pageSize = handle.integer("PRAGMA page_size");
        root = handle.integer("SELECT rootpage FROM sqlite_master WHERE name='" + table.toUtf8() + "'");
    }
    QFile in(path);
    if (pageSize <= 0 || root <= 1 || !in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    in.close();
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes.at(at)); };
    const qsizetype page = qsizetype(root - 1) * pageSize;
    if (byte(page) != 0x05) // an interior page: the table is more than one page long
        return false;
    const qsizetype cell = page + (byte(page + 12) << 8 | byte(page + 13));
    const qint64 leaf = qint64(byte(cell)) << 24 | byte(cell + 1) << 16 | byte(cell + 2) << 8 | byte(cell + 3);
    const qsizetype leafAt = qsizetype(leaf - 1) * pageSize;
    if (leaf < 2 || leafAt + pageSize > bytes.size())
        return false;
    bytes.replace(leafAt, pageSize, QByteArray(pageSize, '\0'));
    return ReplaceFile(path, bytes);
}

} // namespace corvalen::test
