#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace corvalen {

class DbConnectionPrivate;
class RecordSetPrivate;
struct SharedDatabase;

/**
 * One database file opened with its password. Connecting again replaces the file the object points
 * at; record sets bound to it stay bound and see the new file from their next open. The engine's
 * handles are shared program-wide per file and password, so "connect anew" in every handler costs
 * no key derivation after the first time.
 */
class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    bool isOpen() const;
    QString path() const;
    /** The last error text of the engine, for logs and messages; never holds a password. */
    QString lastError() const;
    /**
     * Set when the file itself failed since the last connect: it could not be opened or read
     * (damaged, not a database, locked beyond the busy timeout, a disk error, a table of the program
     * missing) or a change could not be stored. "No such record" is never a failure.
     */
    bool failed() const;

private:
    friend class RecordSet;
    friend int DbConnectAccess(DbConnection &, const QString &, const QString &);
    friend int DbConnectOrCreate(DbConnection &, const QString &, const QString &);
    friend void DbClose(DbConnection &);
    friend bool DbExecute(DbConnection &, const QString &, const QVariantList &, QString *);
    friend bool DbHasTable(DbConnection &, const QString &);
    friend QString DbFailureMessage(const DbConnection &);
    friend class DbTransaction;
    std::shared_ptr<DbConnectionPrivate> d;
};

/**
 * A search or filter criterion: one field equal to one value. Built directly, it needs no quoting;
 * parsed from the text form <field>='<value>' (a quote inside the value written twice), it is split
 * into the same two parts. Either way the value is bound as a parameter and never becomes SQL.
 * A quoted number matches an integer field; an empty value on an integer field matches nothing.
 */
struct Criterion {
    QString field;
    QString value;

    static Criterion equals(const QString &field, const QString &value) { return {field, value}; }
    /** Parses <field>='<value>'; returns nothing for any other shape. */
    static std::optional<Criterion> parse(const QString &text);
    /** The text form, with a quote inside the value written twice. */
    QString text() const;
};

/**
 * The record set: a table of one connection, filtered and ordered, with one current record.
 * Table order is the order in which rows were stored. Writes to the current record are pending until
 * update() or until another record becomes current. Without an open table every operation does
 * nothing and returns false / 0; reads then leave their target unchanged.
 *
 * Date-times are stored as text "yyyy-MM-dd HH:mm:ss" (local time, to the second), which sorts and
 * compares in time order. Logical fields are integers 0/1. Text fields sort by Chinese collation.
 * The rows the filter lets through are read once per open or filter and then served from memory;
 * writes go through to the file by rowid. After a delete no record is current until the next move,
 * which lands on the record that followed the deleted one.
 */
class RecordSet {
public:
    RecordSet();
    ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    void setConnection(DbConnection &connection);
    bool openTable(const QString &table);
    /** order: "<field> ASC" (or DESC); an unknown field fails the open. */
    bool openTableSorted(const QString &table, const QString &order);
    /**
     * An empty criterion removes the filter; it also holds for tables opened later. Without an open
     * table it is only remembered for the next open (and false is returned). A field the table lacks
     * lets no record through (false); the criterion still holds for the next table.
     */
    bool setFilter(const std::optional<Criterion> &criterion);
    bool setFilter(const QString &criterionText);
    /** Forward from the current record, the current one included. */
    bool find(const Criterion &criterion);
    bool find(const QString &criterionText);

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool skip();

    bool isOpen() const;
    bool atEnd() const;
    int recordCount() const;

    bool readText(const QString &field, QString *target) const;
    bool readInt(const QString &field, int *target) const;
    bool readBool(const QString &field, bool *target) const;
    bool readDateTime(const QString &field, QDateTime *target) const;
    /** The raw value, or an invalid QVariant. */
    QVariant value(const QString &field) const;

    bool writeText(const QString &field, const QString &value);
    bool writeInt(const QString &field, int value);
    bool writeBool(const QString &field, bool value);
    bool writeDateTime(const QString &field, const QDateTime &value);

    bool addNew();
    bool update();
    bool deleteCurrent();
    void close();

private:
    std::unique_ptr<RecordSetPrivate> d;
};

/**
 * All-or-nothing: begins a transaction on the connection's file in its constructor, commits on
 * commit(), rolls back in its destructor otherwise. Record sets of that connection write inside it.
 */
class DbTransaction {
public:
    explicit DbTransaction(DbConnection &connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;
    bool isActive() const;
    bool commit();

private:
    std::shared_ptr<DbConnectionPrivate> d;
    std::shared_ptr<SharedDatabase> m_shared; // the file the guard began on, even if d reconnects
    bool m_active = false;
};

// The record-set operations under the names the handlers use. 1 = success, 0 = failure or nothing.
int DbConnectAccess(DbConnection &connection, const QString &path, const QString &password);
void DbSetConnection(RecordSet &set, DbConnection &connection);
int DbOpenTable(RecordSet &set, const QString &table);
int DbOpenTableSorted(RecordSet &set, const QString &table, const QString &order);
int DbSetFilter(RecordSet &set, const QString &criterion);
int DbSetFilter(RecordSet &set, const std::optional<Criterion> &criterion);
int DbFind(RecordSet &set, const Criterion &criterion);
int DbFind(RecordSet &set, const QString &criterion);
int DbMoveFirst(RecordSet &set);
int DbMoveLast(RecordSet &set);
int DbMoveNext(RecordSet &set);
/** One record forward. */
int DbSkip(RecordSet &set);
int DbReadText(const RecordSet &set, const QString &field, QString &target);
int DbReadInt(const RecordSet &set, const QString &field, int &target);
int DbReadBool(const RecordSet &set, const QString &field, bool &target);
int DbReadDateTime(const RecordSet &set, const QString &field, QDateTime &target);
int DbWriteText(RecordSet &set, const QString &field, const QString &value);
int DbWriteInt(RecordSet &set, const QString &field, int value);
int DbWriteBool(RecordSet &set, const QString &field, bool value);
/** Date and time are both stored. */
int DbWriteDateTime(RecordSet &set, const QString &field, const QDateTime &value);
int DbAddNew(RecordSet &set);
int DbUpdate(RecordSet &set);
int DbDeleteCurrent(RecordSet &set);
int recordCount(const RecordSet &set);
void DbCloseRecordSet(RecordSet &set);
void DbClose(DbConnection &connection);

/**
 * Runs a statement of the program's own (schema creation in the setup step): never built from
 * outside text. Values in `arguments` are bound in order.
 */
bool DbExecute(DbConnection &connection, const QString &sql, const QVariantList &arguments = {},
               QString *error = nullptr);

/**
 * Like DbConnectAccess, but creates an empty database file (encrypted when the password is not
 * empty) when none exists. Only the setup step creates files; the program itself never does.
 */
int DbConnectOrCreate(DbConnection &connection, const QString &path, const QString &password);

/** 1 when the connected file holds a table of exactly that name. */
bool DbHasTable(DbConnection &connection, const QString &table);

/** How long a statement waits for another program's lock on the file before it fails. */
inline constexpr int kDbBusyTimeoutMs = 3000;

/** 1 when the file failed since the last connect (DbConnection::failed). */
int DbFailed(const DbConnection &connection);

/**
 * The one message a handler shows when the file failed, naming the file and the cause:
 * "数据库 库.mdb 已损坏或无法读取：文件已损坏" when it could not be read, "数据库 库.mdb 无法写入：…"
 * when a change could not be stored. Empty while nothing failed.
 */
QString DbFailureMessage(const DbConnection &connection);

/** One field of every record of a table, with the failure that may have stopped the read. */
struct [[nodiscard]] DbColumnRead {
    QStringList values; // in table order; empty whenever the file failed
    QString failure;    // DbFailureMessage of the read: empty when the values are the whole table
    bool failed() const { return !failure.isEmpty(); }
};

/**
 * The usual list read in one step: connects `connection` to `path`, clears the filter, binds `set`,
 * opens `table` and reads `field` of every record from the first. The set stays open on the
 * table for the caller's later finds and writes. The values never come without the failure.
 */
[[nodiscard]] DbColumnRead DbReadColumn(DbConnection &connection, RecordSet &set, const QString &path,
                                        const QString &password, const QString &table,
                                        const QString &field);

} // namespace corvalen
