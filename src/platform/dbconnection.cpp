/*
 * Connects to database files and provides transactions, direct statements and the table check. A
 * process-wide HandleRegistry keeps one keyed engine handle per file and password and gives the
 * same SharedDatabase to every connection that asks, so key derivation happens once.
 * DbConnectionPrivate::connectTo releases the old handle and acquires one from the registry.
 * DbTransaction nests through transactionDepth, and rollbacks and DbExecute raise generation so
 * record sets read their rows again.
 */
#include "database_p.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>
#include <mutex>

namespace corvalen {

using namespace dbdetail;

namespace {

// Text columns sort the way a Chinese reader expects (by pinyin), not by code point.
int compareChinese(void *collator, int lengthA, const void *a, int lengthB, const void *b)
{
    const QString left = QString::fromUtf8(static_cast<const char *>(a), lengthA);
    const QString right = QString::fromUtf8(static_cast<const char *>(b), lengthB);
    const int order = static_cast<QCollator *>(collator)->compare(left, right);
    if (order != 0)
        return order;
    // When the collator calls two strings equal, they are still ordered by code point, so only
    // identical texts compare as equal.
    return left.compare(right);
}

void deleteCollator(void *collator)
{
    // Given to the engine as the collation's destructor, so the collator made in acquire is freed
    // when the handle closes.
    delete static_cast<QCollator *>(collator);
}

// Device and inode identify the file itself, so a file replaced under the same path gets a
// different identity.
bool fileIdentity(const QString &path, dev_t *device, ino_t *inode)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

/**
 * Keyed opening costs a key derivation per handle; handlers connect anew all the time, so each
 * (file, password) keeps one handle for the program's life. Only a digest of the password is kept,
 * to tell handles apart. Entries whose file has gone (or was replaced) are dropped on the next look-up.
 */
class HandleRegistry {
public:
    std::shared_ptr<SharedDatabase> acquire(const QString &path, const QString &password, bool create,
                                            QString *error, int *code)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        prune();
        // The HMAC of the password under the per-run salt tells handles apart. An empty password
        // gives a digest too, so an unencrypted handle and a keyed handle to one file stay
        // separate.
        const QByteArray digest = QMessageAuthenticationCode::hash(password.toUtf8(), m_salt, QCryptographicHash::Sha256);
        QFileInfo info(path);
        if (!info.exists() && !create) {
            *error = QStringLiteral("文件不存在");
            *code = kFaultMissingFile;
            return {};
        }
        if (info.exists()) {
            // Reuse needs both the canonical path and the digest to match. Two spellings of one
            // path share a handle, while a different password opens another.
            const QString canonical = info.canonicalFilePath();
            for (const auto &entry : m_entries)
                if (entry->canonicalPath == canonical && entry->keyDigest == digest)
                    return entry;
        }

        sqlite3 *raw = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
        // The handle takes ownership at once, so every early return below closes it, including a
        // failed open that still set raw.
        SqliteHandle db(raw);
        if (rc != SQLITE_OK) {
            *error = errorText(raw);
            *code = rc;
            return {};
        }
        if (!password.isEmpty()) {
            const QByteArray key = password.toUtf8();
            const int keyed = sqlite3_key(db.get(), key.constData(), int(key.size()));
            if (keyed != SQLITE_OK) {
                *error = errorText(db.get());
                *code = keyed;
                return {};
            }
        }
        // Another program's short write must not fail the very first read either.
        sqlite3_busy_timeout(db.get(), kDbBusyTimeoutMs);
        // A wrong key (or a file that is no database) only shows at the first statement.
        const int probed = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (probed != SQLITE_OK) {
            *error = errorText(db.get());
            *code = probed;
            return {};
        }
        // The handle lives for the program, so its page cache stays warm between handlers.
        sqlite3_exec(db.get(), "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
        sqlite3_exec(db.get(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        // Collations belong to a handle, so each new handle registers its own; from here on the
        // engine owns the collator.
        auto *collator = new QCollator(QLocale(QLocale::Chinese, QLocale::China));
        sqlite3_create_collation_v2(db.get(), "corvalen_zh", SQLITE_UTF8, collator, compareChinese, deleteCollator);

        auto entry = std::make_shared<SharedDatabase>();
        entry->db = std::move(db);
        // `canonical` above is only set for a file that existed before the open, so the path is
        // resolved again here.
        entry->canonicalPath = QFileInfo(path).canonicalFilePath();
        entry->keyDigest = digest;
        fileIdentity(entry->canonicalPath, &entry->device, &entry->inode);
        m_entries.push_back(entry);
        return entry;
    }

private:
    void prune()
    {
        // Removing an entry only drops the registry's reference; connections and guards still
        // holding it keep that handle open until they let go.
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const std::shared_ptr<SharedDatabase> &entry) {
                                           dev_t device;
                                           ino_t inode;
                                           return !fileIdentity(entry->canonicalPath, &device, &inode)
                                                  || device != entry->device || inode != entry->inode;
                                       }),
                        m_entries.end());
    }

    std::mutex m_mutex;
    std::vector<std::shared_ptr<SharedDatabase>> m_entries;
    // Random per run, so the digests kept to tell handles apart say nothing about the passwords.
    const QByteArray m_salt = randomSalt();

    static QByteArray randomSalt()
    {
        QByteArray salt(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
        return salt;
    }
};

HandleRegistry &handleRegistry()
{
    static HandleRegistry registry;
    return registry;
}

} // namespace

bool DbConnectionPrivate::connectTo(const QString &newPath, const QString &password, bool create)
{
    // The old handle is released before the new look-up, and the fault is reset so the next
    // failure noted is the first of this connect.
    closeBoundTables();
    shared.reset();
    path = newPath;
    fault = DbFault();
    QString error;
    int code = SQLITE_ERROR;
    shared = handleRegistry().acquire(newPath, password, create, &error, &code);
    if (!shared) {
        lastError = error;
        fail(code, false);
        return false;
    }
    lastError.clear();
    return true;
}

// ---------------------------------------------------------------------------------------------
// DbConnection

DbConnection::DbConnection() : d(std::make_shared<DbConnectionPrivate>()) {}

DbConnection::~DbConnection()
{
    d->closeBoundTables();
    d->unbindSets();
}

bool DbConnection::isOpen() const
{
    return d->shared != nullptr;
}

QString DbConnection::path() const
{
    return d->path;
}

QString DbConnection::lastError() const
{
    return d->lastError;
}

bool DbConnection::failed() const
{
    return d->fault.failed;
}

// ---------------------------------------------------------------------------------------------
// DbTransaction

DbTransaction::DbTransaction(DbConnection &connection) : d(connection.d)
{
    // The guard holds its own reference to the connection's private part, so it stays valid even
    // if the DbConnection goes first. Without an open file the guard stays inactive and does
    // nothing.
    if (!d->shared)
        return;
    SharedDatabase &shared = *d->shared;
    // Nested guards on the same file become savepoints, so an inner rollback stays inner.
    const QByteArray sql = shared.transactionDepth == 0
                               ? QByteArray("BEGIN IMMEDIATE")
                               : "SAVEPOINT corvalen_" + QByteArray::number(shared.transactionDepth);
    // At depth 0 the transaction opens with BEGIN IMMEDIATE, which takes the write lock up front.
    // A second guard then finds depth 1, opens SAVEPOINT corvalen_1 and raises the depth to 2.
    const int rc = sqlite3_exec(shared.db.get(), sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        d->lastError = errorText(shared.db.get());
        d->fail(rc, true);
        return;
    }
    ++shared.transactionDepth;
    m_shared = d->shared;
    m_active = true;
}

DbTransaction::~DbTransaction()
{
    if (!m_active)
        return;
    SharedDatabase &shared = *m_shared;
    // Undoes one level. Going from depth 1 to 0 rolls back the whole transaction. Going from depth
    // 2 to 1 rolls back to corvalen_1 and then releases it, since rolling back to a savepoint
    // leaves it open.
    --shared.transactionDepth;
    if (shared.transactionDepth == 0) {
        sqlite3_exec(shared.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray name = "corvalen_" + QByteArray::number(shared.transactionDepth);
        const QByteArray sql = "ROLLBACK TO " + name + "; RELEASE " + name;
        sqlite3_exec(shared.db.get(), sql.constData(), nullptr, nullptr, nullptr);
    }
    ++shared.generation;
}

bool DbTransaction::isActive() const
{
    return m_active;
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    SharedDatabase &shared = *m_shared;
    // A guard's savepoint is named after the depth below it: at depth 2 this is RELEASE
    // corvalen_1, at depth 1 it is COMMIT.
    const int depth = shared.transactionDepth - 1;
    const QByteArray sql = depth == 0 ? QByteArray("COMMIT") : "RELEASE corvalen_" + QByteArray::number(depth);
    const int rc = sqlite3_exec(shared.db.get(), sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        d->lastError = errorText(shared.db.get());
        d->fail(rc, true);
        return false; // still active: the destructor rolls back
    }
    shared.transactionDepth = depth;
    m_active = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Statements of the program's own

bool DbExecute(DbConnection &connection, const QString &sql, const QVariantList &arguments, QString *error)
{
    auto &d = *connection.d;
    if (!d.shared) {
        if (error)
            *error = QStringLiteral("数据库未连接");
        return false;
    }
    sqlite3 *db = d.shared->db.get();
    const QByteArray utf8 = sql.toUtf8();
    bool ok = true;
    // Without arguments the text runs through sqlite3_exec, which may hold several statements.
    // With arguments it is prepared, bound from index 1 and stepped through every row until done.
    if (arguments.isEmpty()) {
        char *message = nullptr;
        ok = sqlite3_exec(db, utf8.constData(), nullptr, nullptr, &message) == SQLITE_OK;
        if (!ok) {
            d.lastError = message ? QString::fromUtf8(message) : errorText(db);
        }
        sqlite3_free(message);
    } else {
        Statement stmt = prepare(db, utf8);
        ok = stmt != nullptr;
        if (ok) {
            for (int i = 0; i < arguments.size(); ++i)
                bindValue(stmt.get(), i + 1, arguments.at(i));
            int rc;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            }
            ok = rc == SQLITE_DONE;
        }
        if (!ok)
            d.lastError = errorText(db);
    }
    if (!ok && error)
        *error = d.lastError;
    // Raised whether or not the statement succeeded, since a failing script may already have
    // changed rows before the part that failed.
    ++d.shared->generation;
    return ok;
}

bool DbHasTable(DbConnection &connection, const QString &table)
{
    auto &d = *connection.d;
    if (!d.shared)
        return false;
    // Compared with =, so the name must match exactly, case included.
    Statement stmt = prepare(d.shared->db.get(), "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1");
    if (!stmt)
        return false;
    bindValue(stmt.get(), 1, table);
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

} // namespace corvalen
