#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

namespace corvalen {

/** What one run of the setup step added; everything it did not list was already there. */
struct InstallReport {
    QStringList createdDatabases; // file names, e.g. "库.mdb"
    QStringList createdTables;    // "<file name>/<table>"
    QStringList copiedFiles;      // relative to the run directory, e.g. "格式模板/病程记录.ewd"
};

/**
 * Lays out a run directory from the program's data folder, adding only what is missing:
 *  - the folders 格式模板, 病历库, 模板库, 病历模板, and into each the files of data/<folder>/ that the
 *    run directory lacks (an existing file is never replaced);
 *  - the database files mbk.mdb and 库.mdb (encrypted with databasePassword when it is not empty)
 *    and 操作规范.mdb (always without a password);
 *  - in each database, one table per file data/<database file name>/<NN-table>.sql, applied in
 *    file-name order, each in its own transaction and only when the table does not exist yet;
 *  - the run directory and its four folders readable by the ward's account only (0700), and the
 *    databases, the settings file and every file it writes 0600.
 * An existing table, row or document is never altered, so running it again, or after a release that
 * brings new table files, is safe. Returns false with a Chinese error text at the first failure;
 * whatever was completed before it stays.
 */
bool InstallRunDirectory(const QString &runDirectory, const QString &dataDirectory, const QString &databasePassword,
                         QString *error, InstallReport *report = nullptr);

/** The databases and folders that make a ward's data; everything else in a run directory is the program's. */
QStringList RunDirectoryDataItems();

/**
 * One program per run directory: the program holds this lock from before sign-in to its end, and
 * the setup steps that replace files hold it while they work. The lock file records the process,
 * the program and the computer. A lock whose process has ended (a crash, a kill, a power cut) is
 * taken over at once; a living holder is never timed out, however long it runs. A run directory
 * where no file can be made at all (mounted read-only) is used without a lock: no copy can change
 * anything there.
 */
class RunDirectoryLock {
public:
    enum class Result { Locked, InUse, NotLockable };
    explicit RunDirectoryLock(const QString &runDirectory);
    Result tryLock();
    /** For the message when the run directory is in use: who holds it. */
    QString holderText() const;
    QString runDirectory() const { return m_runDirectory; }
    static QString fileName() { return QStringLiteral("corvalen.lock"); }

private:
    QString m_runDirectory;
    QLockFile m_lock;
};

/** The one message of a second copy: which run directory, that another copy uses it. */
QString RunDirectoryInUseMessage(const RunDirectoryLock &lock);

/**
 * Turns the two password databases (mbk.mdb, 库.mdb) of a run directory from the password the
 * settings file holds to newPassword (empty: plain SQLite files), and writes newPassword to the
 * settings file. Each file is exported whole into a new file under the new key, checked (every
 * table, every row, integrity), and swapped in by one rename, so each database is at every moment
 * complete under one of the two passwords; a file that already opens with the new password is
 * taken as done, so running it again after an interruption finishes the change. The caller holds
 * the run directory's lock.
 */
bool ChangeDatabasePassword(const QString &runDirectory, const QString &newPassword, QString *error);

/**
 * A consistent copy of a run directory's data into target (a folder that must not exist yet): each
 * database through the engine in one read transaction, so a running program may go on working, then
 * the settings file and the four document folders. The copy is made under a temporary name and
 * renamed to target only when complete and checked. It is readable by the ward's account only.
 */
bool BackupRunDirectory(const QString &runDirectory, const QString &target, QString *error);

/** The table a data file creates: its base name without ".sql" and without an order prefix "NN-". */
QString InstallTableNameOfFile(const QString &fileName);

} // namespace corvalen
