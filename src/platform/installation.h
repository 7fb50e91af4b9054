#pragma once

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
 *    file-name order, each in its own transaction and only when the table does not exist yet.
 * An existing table, row or document is never altered, so running it again, or after a release that
 * brings new table files, is safe. Returns false with a Chinese error text at the first failure;
 * whatever was completed before it stays.
 */
bool InstallRunDirectory(const QString &runDirectory, const QString &dataDirectory, const QString &databasePassword,
                         QString *error, InstallReport *report = nullptr);

/** The table a data file creates: its base name without ".sql" and without an order prefix "NN-". */
QString InstallTableNameOfFile(const QString &fileName);

} // namespace corvalen
