/*
 * Sets up and keeps a ward's run directory. It copies template folders from a data directory,
 * creates or opens the SQLCipher databases, builds their missing tables from .sql files and keeps
 * every file readable by the owner account only. A lock file on the run directory keeps a second
 * program out. exportDatabase writes a re-keyed copy of a database inside one read transaction and
 * then checks it. ChangeDatabasePassword uses it to write a .part file that is renamed over the
 * original, and BackupRunDirectory uses it to fill a staging folder that is renamed at the end.
 * Both take the current password from the Settings stored in the run directory.
 */
#include "installation.h"

#include "database.h"
#include "databasecheck.h"
#include "settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSysInfo>

#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace corvalen {

namespace {

// Folders that installation copies from the data directory, that RunDirectoryDataItems lists and
// that a backup copies; they are installed before any database.
const char *const kFolders[] = {"格式模板", "病历库", "模板库", "病历模板"};

// One database file of the run directory; usesPassword decides whether the settings' password or
// an empty key opens it.
struct DatabaseFile {
    const char *name;
    bool usesPassword;
};
// 操作规范.mdb is reference material the program opens without a password.
const DatabaseFile kDatabases[] = {{"mbk.mdb", true}, {"库.mdb", true}, {"操作规范.mdb", false}};

// Files get owner read and write only; folders add the owner execute bit so the owner can still
// enter them.
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// Sets error only when the caller passed one and always returns false, so callers write return
// fail(...); in BackupRunDirectory, fail(...) || abandon() relies on that false to still run
// abandon.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Returns false only when the file can't be opened; the bytes are taken as UTF-8 and a leading BOM
// is dropped so the SQL starts with its first statement.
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

// For each .sql file in dataDirectory/<database name>/, in name order, creates the table the file
// is named for when it is missing. Each table gets its own transaction, so tables built before a
// failure stay. A rerun skips them and goes on with the rest.
bool installDatabase(const QString &runDirectory, const QString &dataDirectory, const DatabaseFile &database,
                     const QString &password, QString *error, InstallReport *report)
{
    const QString name = QString::fromUtf8(database.name);
    const QString path = QDir(runDirectory).filePath(name);
    // Checked before connecting because DbConnectOrCreate makes the file. It picks the error text
    // (wrong password or damage, versus creation failure) and whether the report lists the
    // database as created.
    const bool existed = QFileInfo::exists(path);
    DbConnection connection;
    if (!DbConnectOrCreate(connection, path, database.usesPassword ? password : QString())) {
        return fail(error, existed ? QStringLiteral("无法打开数据库%1：密码不符或文件已损坏。").arg(name)
                                   : QStringLiteral("无法建立数据库%1：%2").arg(name, connection.lastError()));
    }
    if (!existed && report)
        report->createdDatabases << name;
    // It holds the ward's patients: readable by the ward's account only, like every file it writes.
    QFile::setPermissions(path, kOwnerFile);

    const QDir tableDir(QDir(dataDirectory).filePath(name));
    const QStringList files = tableDir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &fileName : files) {
        const QString table = InstallTableNameOfFile(fileName);
        // Files that yield no table name are skipped, and a table that already exists is never
        // rebuilt, so installing again leaves its rows alone.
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
        // The script may run without error and still not create the table the file name promises;
        // that is failed too, before commit.
        if (!DbHasTable(connection, table))
            return fail(error, QStringLiteral("数据文件%1/%2没有建立表%3。").arg(name, fileName, table));
        if (!transaction.commit())
            return fail(error, QStringLiteral("建表%1/%2未能保存：%3").arg(name, table, connection.lastError()));
        if (report)
            report->createdTables << name + QLatin1Char('/') + table;
    }
    return true;
}

// Creates the folder in the run directory, then copies each file of the data folder's tree that is
// not there yet. Files already present, perhaps edited since, are kept. A missing source folder is
// not an error: the target folder is still made.
bool installFolder(const QString &runDirectory, const QString &dataDirectory, const QString &folder, QString *error,
                   InstallReport *report)
{
    const QDir target(QDir(runDirectory).filePath(folder));
    if (!target.mkpath(QStringLiteral(".")))
        return fail(error, QStringLiteral("无法建立文件夹%1。").arg(folder));
    QFile::setPermissions(target.path(), kOwnerFolder);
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
        // Clears a .part left by an interrupted earlier copy, since QFile::copy will not overwrite
        // an existing file.
        QFile::remove(partial);
        if (!QFile::copy(from, partial) || !QFile::rename(partial, to)) {
            QFile::remove(partial);
            return fail(error, QStringLiteral("无法复制文件%1/%2。").arg(folder, relative));
        }
        QFile(to).setPermissions(kOwnerFile);
        if (report)
            report->copiedFiles << folder + QLatin1Char('/') + relative;
    }
    return true;
}

} // namespace

// Strips a case-insensitive .sql ending, then a leading number followed by -, _ or space, then
// outer spaces. Example: "02-Patients.SQL" gives "02-Patients" and then "Patients"; "2024.sql"
// gives "2024", because the number needs a separator after it.
QString InstallTableNameOfFile(const QString &fileName)
{
    QString base = fileName;
    if (base.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
        base.chop(4);
    static const QRegularExpression prefix(QStringLiteral("^[0-9]+[-_ ]"));
    base.remove(prefix);
    return base.trimmed();
}

// The run directory is made and its permissions narrowed before dataDirectory is checked, then
// come the folders and then the databases. The first failure stops the run and keeps what was
// done; a rerun picks up because each step skips what exists.
bool InstallRunDirectory(const QString &runDirectory, const QString &dataDirectory, const QString &databasePassword,
                         QString *error, InstallReport *report)
{
    if (runDirectory.isEmpty() || !QDir().mkpath(runDirectory))
        return fail(error, QStringLiteral("无法建立运行目录%1。").arg(runDirectory));
    // Folders of an installation made before keep their files, but no other account reaches them.
    QFile::setPermissions(runDirectory, kOwnerFolder);
    // An existing settings file is narrowed to the owner too; it holds the database password.
    const QString settingsFile = QDir(runDirectory).filePath(Settings::fileName());
    if (QFileInfo::exists(settingsFile))
        QFile::setPermissions(settingsFile, kOwnerFile);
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

// Names of everything in the run directory that holds data, from the same tables installation and
// backup walk: databases, the settings file, then folders.
QStringList RunDirectoryDataItems()
{
    QStringList items;
    for (const DatabaseFile &database : kDatabases)
        items << QString::fromUtf8(database.name);
    items << Settings::fileName();
    for (const char *folder : kFolders)
        items << QString::fromUtf8(folder);
    return items;
}

// ---------------------------------------------------------------------------------------------
// The run directory's lock

RunDirectoryLock::RunDirectoryLock(const QString &runDirectory)
    : m_runDirectory(runDirectory), m_lock(QDir(runDirectory).filePath(fileName()))
{
    // Only a holder that has ended loses the lock: a doctor may keep the program open for days.
    m_lock.setStaleLockTime(0);
}

// Locked when this object already holds the lock or takes it without waiting. LockFailedError
// means another holder. For any other error a writable run directory still counts as InUse; only
// an unwritable one gives NotLockable.
RunDirectoryLock::Result RunDirectoryLock::tryLock()
{
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return Result::Locked;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        return Result::InUse;
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
    case QLockFile::NoError:
        break;
    }
    return QFileInfo(m_runDirectory).isWritable() ? Result::InUse : Result::NotLockable;
}

// Empty when the lock file's information can't be read; an empty host or this machine's host name
// is reported as a process on this computer.
QString RunDirectoryLock::holderText() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!m_lock.getLockInfo(&pid, &host, &program))
        return {};
    if (host.isEmpty() || host == QSysInfo::machineHostName())
        return QStringLiteral("本机的进程 %1").arg(pid);
    return QStringLiteral("计算机 %1 上的进程 %2").arg(host).arg(pid);
}

// The holder part, in full-width parentheses, is left out when holderText is empty.
QString RunDirectoryInUseMessage(const RunDirectoryLock &lock)
{
    const QString holder = lock.holderText();
    return QStringLiteral("运行目录 %1 正被另一个电子Corvalen程序使用%2。同一运行目录同一时间只能运行一个程序，"
                          "否则一方保存的病历会被另一方覆盖。\n请先退出正在运行的那一个。")
        .arg(QDir::toNativeSeparators(lock.runDirectory()),
             holder.isEmpty() ? QString() : QStringLiteral("（%1）").arg(holder));
}

// ---------------------------------------------------------------------------------------------
// Copies of a database through the engine

namespace {

// Deleters let every early return close the handle or finalize the statement; sqlite3_close_v2
// defers the close until open statements are finalized.
struct CloseSqlite {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Sqlite = std::unique_ptr<sqlite3, CloseSqlite>;
struct FinalizeStatement {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Long enough to wait out a running program's save of a record set.
constexpr int kCopyBusyTimeoutMs = 15000;

// A null handle after sqlite3_open_v2 means the engine could not allocate one, so no message can
// be asked of it.
QString engineText(sqlite3 *db)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

/**
 * Opens an existing database file read-write with its password and checks that the key fits. The
 * handle may create files it attaches (a copy), never the file itself.
 */
Sqlite openKeyed(const QString &path, const QString &password, QString *error)
{
    // Checked first because SQLITE_OPEN_CREATE would otherwise make an empty file at a wrong path;
    // the flag is there so an attached copy can be created.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("文件不存在");
        return {};
    }
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Sqlite db(raw);
    if (rc != SQLITE_OK) {
        *error = engineText(raw);
        return {};
    }
    // An empty password leaves the file unkeyed, as for the reference database.
    if (!password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        if (sqlite3_key(db.get(), key.constData(), int(key.size())) != SQLITE_OK) {
            *error = engineText(db.get());
            return {};
        }
    }
    // Set before the first read so a write lock held by a running program is waited out for up to
    // 15 s.
    sqlite3_busy_timeout(db.get(), kCopyBusyTimeoutMs);
    // Setting a key does not check it; this first read of sqlite_master fails on a wrong key or a
    // file that is not a database.
    if (sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = engineText(db.get());
        return {};
    }
    return db;
}

/** Runs one statement with its values bound; every row of a result is handed to onRow. */
bool run(sqlite3 *db, const QByteArray &sql, const QList<QByteArray> &values, QString *error,
         const std::function<void(sqlite3_stmt *)> &onRow = {})
{
    // Prepares only the first statement in sql. Values are bound as text to ?1, ?2… in order and
    // copied at bind time. Only reaching SQLITE_DONE counts as success.
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        *error = engineText(db);
        return false;
    }
    const SqliteStatement stmt(raw);
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(raw, i + 1, values.at(i).constData(), int(values.at(i).size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        if (onRow)
            onRow(raw);
    if (rc != SQLITE_DONE) {
        *error = engineText(db);
        return false;
    }
    return true;
}

// Doubles inner quotes: a"b becomes "a""b".
QByteArray quotedName(const QByteArray &name)
{
    QByteArray quoted = name;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

/** Every table of one schema of the handle with its row count. */
bool countRows(sqlite3 *db, const QByteArray &schema, QMap<QByteArray, qint64> *counts, QString *error)
{
    // Names are collected in full before any count runs, so no query on sqlite_master is open
    // while tables are counted; rows stays -1 if count returns no row.
    QList<QByteArray> tables;
    if (!run(db, "SELECT name FROM " + schema + ".sqlite_master WHERE type = 'table' ORDER BY name", {}, error,
             [&](sqlite3_stmt *stmt) {
                 tables << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
             }))
        return false;
    for (const QByteArray &table : tables) {
        qint64 rows = -1;
        if (!run(db, "SELECT count(*) FROM " + schema + '.' + quotedName(table), {}, error,
                 [&](sqlite3_stmt *stmt) { rows = sqlite3_column_int64(stmt, 0); }))
            return false;
        counts->insert(table, rows);
    }
    return true;
}

// fsyncs the folder so the rename made in it reaches the disk; false when the folder can't be
// opened or the sync fails.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

/**
 * Writes the whole database at source (opened with password) into the new file target under
 * targetPassword, in one read transaction, and checks the copy: it opens with targetPassword, passes
 * the integrity check and holds the same tables with the same numbers of rows.
 */
bool exportDatabase(const QString &source, const QString &password, const QString &target,
                    const QString &targetPassword, QString *error)
{
    const QString name = QFileInfo(source).fileName();
    // Removes a leftover copy and journal from an earlier failed attempt, so ATTACH creates a
    // fresh file instead of opening the old one.
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
    QString engineError;
    const auto failed = [&](const QString &what) {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        return fail(error, QStringLiteral("%1%2：%3").arg(name, what, engineError));
    };
    QMap<QByteArray, qint64> sourceRows;
    {
        Sqlite db = openKeyed(source, password, &engineError);
        if (!db)
            return failed(QStringLiteral("打不开"));
        int version = 0;
        const bool copied =
            run(db.get(), "ATTACH DATABASE ?1 AS copy KEY ?2",
                {QFile::encodeName(target), targetPassword.toUtf8()}, &engineError)
            && run(db.get(), "BEGIN", {}, &engineError)
            && run(db.get(), "PRAGMA main.user_version", {}, &engineError,
                   [&](sqlite3_stmt *stmt) { version = sqlite3_column_int(stmt, 0); })
            && countRows(db.get(), "main", &sourceRows, &engineError)
            && run(db.get(), "SELECT sqlcipher_export('copy')", {}, &engineError)
            && run(db.get(), "PRAGMA copy.user_version = " + QByteArray::number(version), {}, &engineError)
            && run(db.get(), "COMMIT", {}, &engineError);
        if (!copied) {
            // Ends a BEGIN that a failed step left open; its result is ignored because the failure
            // is already reported.
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return failed(QStringLiteral("复制失败"));
        }
        // The source handle closes at the end of this block, so the copy is reopened only after it
        // is released.
        run(db.get(), "DETACH DATABASE copy", {}, &engineError);
    }
    QFile::setPermissions(target, kOwnerFile);
    // A fresh handle reads the copy from disk with the new key, proving that key opens it.
    Sqlite copy = openKeyed(target, targetPassword, &engineError);
    if (!copy)
        return failed(QStringLiteral("的副本打不开"));
    QByteArray integrity;
    QMap<QByteArray, qint64> copyRows;
    if (!run(copy.get(), "PRAGMA integrity_check", {}, &engineError,
             [&](sqlite3_stmt *stmt) {
                 integrity += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
             })
        || !countRows(copy.get(), "main", &copyRows, &engineError))
        return failed(QStringLiteral("的副本读取出错"));
    // A sound database gives the single row "ok"; more rows are joined, so any problem differs.
    // The maps must match in table names and in every count.
    if (integrity != "ok" || copyRows != sourceRows) {
        engineError = QStringLiteral("副本与原文件不一致");
        return failed(QStringLiteral("的副本未通过检查"));
    }
    return true;
}

// True only when the file exists, opens and its key reads sqlite_master; the engine's message is
// dropped.
bool opensWith(const QString &path, const QString &password)
{
    QString ignored;
    return bool(openKeyed(path, password, &ignored));
}

/** Copies a folder with everything in it; files are readable by the ward's account only. */
bool copyFolder(const QString &from, const QString &to, QString *error)
{
    // Hidden entries and subfolders are included. It stops at the first file that fails to copy or
    // whose size differs from the source.
    if (!QDir().mkpath(to))
        return fail(error, QStringLiteral("无法建立文件夹%1。").arg(to));
    QFile::setPermissions(to, kOwnerFolder);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return fail(error, QStringLiteral("无法建立文件夹%1。").arg(target));
            QFile::setPermissions(target, kOwnerFolder);
            continue;
        }
        if (!QFile::copy(path, target) || QFileInfo(target).size() != it.fileInfo().size())
            return fail(error, QStringLiteral("无法复制文件%1。").arg(path));
        QFile::setPermissions(target, kOwnerFile);
    }
    return true;
}

} // namespace

// For each passworded database, a file the new password already opens is skipped, as after an
// interrupted change. Otherwise it must open with the old one, and is exported under the new key
// to .part and renamed over. Settings get the new password only after every file, so a rerun with
// the same password finishes the job.
bool ChangeDatabasePassword(const QString &runDirectory, const QString &newPassword, QString *error)
{
    const QString oldPassword = Settings::load(runDirectory).databasePassword;
    for (const DatabaseFile &database : kDatabases) {
        if (!database.usesPassword)
            continue;
        const QString name = QString::fromUtf8(database.name);
        const QString path = QDir(runDirectory).filePath(name);
        if (!QFileInfo::exists(path))
            return fail(error, QStringLiteral("运行目录里没有%1，请先完成安装。").arg(name));
        // Done by an earlier, interrupted run of this change (or nothing to change).
        if (opensWith(path, newPassword))
            continue;
        if (!opensWith(path, oldPassword))
            return fail(error, QStringLiteral("%1：%2").arg(name, DatabaseOpenProblem(path, oldPassword,
                                                                                        QStringLiteral("sqlite_master"))));
        const QString partial = path + QStringLiteral(".part");
        if (!exportDatabase(path, oldPassword, partial, newPassword, error))
            return false;
        // POSIX rename replaces the file in one step, so the path always holds either the whole
        // old file or the whole new one.
        if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(partial);
            return fail(error, QStringLiteral("无法用新文件替换%1。").arg(name));
        }
        // The result is ignored; the rename has already happened either way.
        syncFolder(runDirectory);
    }
    Settings settings = Settings::load(runDirectory);
    settings.databasePassword = newPassword;
    QString settingsError;
    if (!settings.save(runDirectory, &settingsError))
        return fail(error, QStringLiteral("数据库已改用新密码，但%1请检查权限后再执行一次本命令。").arg(settingsError));
    return true;
}

bool BackupRunDirectory(const QString &runDirectory, const QString &target, QString *error)
{
    // A relative target resolves against the current working folder.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(target));
    if (QFileInfo::exists(folder))
        return fail(error, QStringLiteral("备份文件夹%1已经存在：每次备份请用一个新的文件夹。").arg(folder));
    const QString runFolder = QDir::cleanPath(QDir(runDirectory).absolutePath());
    // Both paths get a trailing slash, so with run folder "/data/run", "/data/run/b" is refused
    // but "/data/run2" is not.
    if (QString(folder + QLatin1Char('/')).startsWith(QString(runFolder + QLatin1Char('/'))))
        return fail(error, QStringLiteral("备份文件夹不能在运行目录里面。"));
    // Made under another name, so that a folder named target is always a whole backup.
    const QString staging = folder + QStringLiteral(".正在备份");
    // Throws away a staging folder left by an interrupted backup.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return fail(error, QStringLiteral("无法建立文件夹%1。").arg(staging));
    QFile::setPermissions(staging, kOwnerFolder);
    const auto abandon = [&] {
        QDir(staging).removeRecursively();
        return false;
    };

    const QString password = Settings::load(runDirectory).databasePassword;
    for (const DatabaseFile &database : kDatabases) {
        const QString name = QString::fromUtf8(database.name);
        const QString path = QDir(runDirectory).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        // Each database keeps the key it has, so the copied settings file still opens the backup;
        // missing databases are skipped.
        const QString key = database.usesPassword ? password : QString();
        if (!exportDatabase(path, key, QDir(staging).filePath(name), key, error))
            return abandon();
    }
    const QString settingsFile = QDir(runDirectory).filePath(Settings::fileName());
    if (QFileInfo::exists(settingsFile)) {
        const QString copy = QDir(staging).filePath(Settings::fileName());
        if (!QFile::copy(settingsFile, copy))
            return fail(error, QStringLiteral("无法复制%1。").arg(Settings::fileName())) || abandon();
        QFile::setPermissions(copy, kOwnerFile);
    }
    for (const char *name : kFolders) {
        const QString from = QDir(runDirectory).filePath(QString::fromUtf8(name));
        if (QFileInfo(from).isDir() && !copyFolder(from, QDir(staging).filePath(QString::fromUtf8(name)), error))
            return abandon();
    }
    // Renamed only after every part is copied, so a partial backup never carries the target name.
    if (!QDir().rename(staging, folder))
        return fail(error, QStringLiteral("无法把备份改名为%1。").arg(folder)) || abandon();
    return true;
}

} // namespace corvalen
