/*
 * Explains why a database file cannot be used, opening it read-only. It first checks that the file
 * exists and is readable. probe then runs the steps a real open takes: the key, a schema read and
 * a row count of the table. The first failing result code is mapped to a message. A "not a
 * database" result is narrowed further by looking for the unencrypted file header and, when a
 * password is set, by trying again without one.
 */
#include "databasecheck.h"

#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

#include <memory>

namespace corvalen {

namespace {

struct CloseHandle {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Handle = std::unique_ptr<sqlite3, CloseHandle>;

struct Probe {
    int code = SQLITE_OK; // primary result code of the first step that failed
    QString message;      // the engine's own text for it
};

QByteArray quoted(const QString &identifier)
{
    QByteArray name = identifier.toUtf8();
    // Doubles embedded quotes so any table name stays one identifier: a"b becomes "a""b".
    name.replace('"', "\"\"");
    return '"' + name + '"';
}

/** Opens read-only, gives the key when there is one, reads the schema and counts the table's rows. */
Probe probe(const QString &path, const QString &password, const QString &table)
{
    Probe result;
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Handle db(raw);
    auto failed = [&](int code) {
        // Extended result codes are cut to their primary code, e.g. SQLITE_IOERR_READ (266)
        // becomes SQLITE_IOERR (10), so the switch below needs only primary cases.
        result.code = code & 0xff;
        // Uses the handle's message whenever there is a handle, even after a failed open; without
        // one, the generic text for the code.
        result.message = QString::fromUtf8(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code));
        return result;
    };
    if (rc != SQLITE_OK)
        return failed(rc);
    if (!password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        const int keyed = sqlite3_key(db.get(), key.constData(), int(key.size()));
        if (keyed != SQLITE_OK)
            return failed(keyed);
    }
    // A wrong or missing key only shows at the first read of the schema, which this forces.
    int step = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (step != SQLITE_OK)
        return failed(step);
    const QByteArray count = "SELECT count(*) FROM " + quoted(table);
    step = sqlite3_exec(db.get(), count.constData(), nullptr, nullptr, nullptr);
    if (step != SQLITE_OK)
        return failed(step);
    return result;
}

bool hasPlainHeader(const QString &path)
{
    QFile file(path);
    // Compares the first 16 bytes with the engine's header text plus its terminating zero byte.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

} // namespace

QString DatabaseOpenProblem(const QString &path, const QString &password, const QString &table)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("找不到这个文件。");
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("没有读这个文件的权限（请检查文件的属主和权限）。");

    const Probe keyed = probe(path, password, table);
    switch (keyed.code) {
    case SQLITE_OK:
        return QString();
    case SQLITE_NOTADB:
        break;
    case SQLITE_CORRUPT:
        return QStringLiteral("文件已损坏。");
    case SQLITE_ERROR:
        if (keyed.message.startsWith(QLatin1String("no such table")))
            return QStringLiteral("文件里没有表“%1”（文件不完整，或不是本程序的数据库）。").arg(table);
        return QStringLiteral("读取出错（%1）。").arg(keyed.message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被别的程序占用。");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("无法打开这个文件（请检查文件和它所在文件夹的权限）。");
    default:
        return QStringLiteral("无法打开（%1）。").arg(keyed.message);
    }

    // "Not a database": a key that does not fit, a key missing, or a file that is no database.
    const bool plainHeader = hasPlainHeader(path);
    if (password.isEmpty()) {
        if (plainHeader)
            return QStringLiteral("文件已损坏。");
        return QStringLiteral("文件不是可读的数据库：它可能已加密而设置.ini 中没有数据库密码，"
                              "也可能已损坏或根本不是数据库文件。");
    }
    if (plainHeader) {
        // A second probe without the key decides between an unencrypted file and a damaged one.
        if (probe(path, QString(), table).code == SQLITE_OK)
            return QStringLiteral("这个文件没有加密，而设置.ini 中设了数据库密码。");
        return QStringLiteral("文件已损坏。");
    }
    return QStringLiteral("数据库密码与文件不符（设置.ini 中的 database/password），或文件已损坏、不是数据库文件。");
}

} // namespace corvalen
