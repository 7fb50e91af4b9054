#pragma once

// What the database layer's rooms share: the engine handles, the one handle per file, the first
// failure of a connection. Only the layer's own files include this.

#include "database.h"

#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace corvalen {

namespace dbdetail {

struct SqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;


inline constexpr char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// Causes of a failure that are not the engine's result codes.
inline constexpr int kFaultMissingFile = -1;
inline constexpr int kFaultMissingTable = -2;

// Names that come from callers are only ever quoted after they were found among the real tables
// or columns; the quoting is then just the identifier syntax.
QByteArray quoteIdentifier(const QString &name);
QString errorText(sqlite3 *db);
/** The prepared statement, or none when the engine refused it (its error is then on the handle). */
Statement prepare(sqlite3 *db, const QByteArray &sql);
void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value);
QVariant columnValue(sqlite3_stmt *stmt, int column);

} // namespace dbdetail

/** One open engine handle, shared by every connection to the same file with the same password. */
struct SharedDatabase {
    dbdetail::SqliteHandle db;
    QString canonicalPath;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray keyDigest;
    // Raised whenever rows may have changed behind the record sets' backs (a rollback, a statement
    // run directly); open record sets then read their rows again.
    quint64 generation = 0;
    int transactionDepth = 0;
};

/** The first failure of the file since the last connect; later ones follow from it. */
struct DbFault {
    bool failed = false;
    bool writing = false;
    int code = 0; // the engine's result code, or kFaultMissingFile / kFaultMissingTable
    QString table;
};

class DbConnectionPrivate {
public:
    std::shared_ptr<SharedDatabase> shared;
    QString path;
    QString lastError;
    DbFault fault;
    std::vector<RecordSetPrivate *> sets;

    void closeBoundTables();
    void fail(int code, bool writing, const QString &table = {})
    {
        if (fault.failed)
            return;
        fault = DbFault{true, writing, code, table};
    }

    /** Connects to `path` anew (creating the file when `create`); false with the failure noted. */
    bool connectTo(const QString &path, const QString &password, bool create);
    /** The bound record sets forget this connection (it is going away). */
    void unbindSets();
};

} // namespace corvalen
