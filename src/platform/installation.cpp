#include "installation.h"

#include "database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvalen {

namespace {

const char *const kFolders[] = {"格式模板", "病历库", "模板库", "病历模板"};

struct DatabaseFile {
    const char *name;
    bool usesPassword;
};
// 操作规范.mdb is reference material the program opens without a password.
const DatabaseFile kDatabases[] = {{"mbk.mdb", true}, {"库.mdb", true}, {"操作规范.mdb", false}};

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool readTextFile(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    return true;
}

bool installDatabase(const QString &runDirectory, const QString &dataDirectory, const DatabaseFile &database,
                     const QString &password, QString *error, InstallReport *report)
{
    const QString name = QString::fromUtf8(database.name);
    const QString path = QDir(runDirectory).filePath(name);
    const bool existed = QFileInfo::exists(path);
    DbConnection connection;
    if (!DbConnectOrCreate(connection, path, database.usesPassword ? password : QString())) {
        return fail(error, existed ? QStringLiteral("无法打开数据库%1：密码不符或文件已损坏。").arg(name)
                                   : QStringLiteral("无法建立数据库%1：%2").arg(name, connection.lastError()));
    }
    if (!existed && report)
        report->createdDatabases << name;

    const QDir tableDir(QDir(dataDirectory).filePath(name));
    const QStringList files = tableDir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &fileName : files) {
        const QString table = InstallTableNameOfFile(fileName);
        if (table.isEmpty() || DbHasTable(connection, table))
            continue;
        QString sql;
        if (!readTextFile(tableDir.filePath(fileName), &sql))
            return fail(error, QStringLiteral("无法读取数据文件%1/%2。").arg(name, fileName));
        DbTransaction transaction(connection);
        if (!transaction.isActive())
            return fail(error, QStringLiteral("数据库%1正被占用，无法建表%2。").arg(name, table));
        QString sqlError;
        if (!DbExecute(connection, sql, {}, &sqlError))
            return fail(error, QStringLiteral("建表%1/%2失败：%3").arg(name, table, sqlError));
        if (!DbHasTable(connection, table))
            return fail(error, QStringLiteral("数据文件%1/%2没有建立表%3。").arg(name, fileName, table));
        if (!transaction.commit())
            return fail(error, QStringLiteral("建表%1/%2未能保存：%3").arg(name, table, connection.lastError()));
        if (report)
            report->createdTables << name + QLatin1Char('/') + table;
    }

    // Indexes are added on every run, also to an existing ward's file: a release that speeds up a
    // list adds its index here, and one that stands already is left as it is.
    const QStringList indexFiles = tableDir.entryList({QStringLiteral("*.indexes")}, QDir::Files, QDir::Name);
    for (const QString &fileName : indexFiles) {
        QString sql;
        if (!readTextFile(tableDir.filePath(fileName), &sql))
            return fail(error, QStringLiteral("无法读取数据文件%1/%2。").arg(name, fileName));
        DbTransaction transaction(connection);
        if (!transaction.isActive())
            return fail(error, QStringLiteral("数据库%1正被占用，无法建立索引。").arg(name));
        QString sqlError;
        if (!DbExecute(connection, sql, {}, &sqlError) || !transaction.commit())
            return fail(error, QStringLiteral("建立索引%1/%2失败：%3").arg(name, fileName, sqlError.isEmpty() ? connection.lastError() : sqlError));
    }
    return true;
}

bool installFolder(const QString &runDirectory, const QString &dataDirectory, const QString &folder, QString *error,
                   InstallReport *report)
{
    const QDir target(QDir(runDirectory).filePath(folder));
    if (!target.mkpath(QStringLiteral(".")))
        return fail(error, QStringLiteral("无法建立文件夹%1。").arg(folder));
    const QDir source(QDir(dataDirectory).filePath(folder));
    if (!source.exists())
        return true;
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = source.relativeFilePath(from);
        const QString to = target.filePath(relative);
        if (QFileInfo::exists(to))
            continue;
        if (!QDir().mkpath(QFileInfo(to).path()))
            return fail(error, QStringLiteral("无法建立文件夹%1。").arg(QFileInfo(to).path()));
        // Copy under a temporary name first, so an interrupted copy never looks like a finished file.
        const QString partial = to + QStringLiteral(".part");
        QFile::remove(partial);
        if (!QFile::copy(from, partial) || !QFile::rename(partial, to)) {
            QFile::remove(partial);
            return fail(error, QStringLiteral("无法复制文件%1/%2。").arg(folder, relative));
        }
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (report)
            report->copiedFiles << folder + QLatin1Char('/') + relative;
    }
    return true;
}

} // namespace

QString InstallTableNameOfFile(const QString &fileName)
{
    QString base = fileName;
    if (base.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
        base.chop(4);
    static const QRegularExpression prefix(QStringLiteral("^[0-9]+[-_ ]"));
    base.remove(prefix);
    return base.trimmed();
}

bool InstallRunDirectory(const QString &runDirectory, const QString &dataDirectory, const QString &databasePassword,
                         QString *error, InstallReport *report)
{
    if (runDirectory.isEmpty() || !QDir().mkpath(runDirectory))
        return fail(error, QStringLiteral("无法建立运行目录%1。").arg(runDirectory));
    if (!QDir(dataDirectory).exists())
        return fail(error, QStringLiteral("找不到数据文件夹%1。").arg(dataDirectory));
    for (const char *folder : kFolders)
        if (!installFolder(runDirectory, dataDirectory, QString::fromUtf8(folder), error, report))
            return false;
    for (const DatabaseFile &database : kDatabases)
        if (!installDatabase(runDirectory, dataDirectory, database, databasePassword, error, report))
            return false;
    return true;
}

} // namespace corvalen
