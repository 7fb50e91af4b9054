/*
 * Thin wrappers give the database layer a flat set of calls: each returns 1 on success and 0 on
 * failure, and forwards to RecordSet or to the connection's private part. DbReadColumn shows the
 * usual order: connect, clear the filter, bind the record set to the connection, open the table,
 * move to the first record, then read and advance once per counted record. Failure is judged
 * afterwards from the connection's fault, not from the values the calls return.
 */
#include "database_p.h"

namespace corvalen {

int DbConnectAccess(DbConnection &connection, const QString &path, const QString &password)
{
    return connection.d->connectTo(path, password, false) ? 1 : 0;
}

int DbConnectOrCreate(DbConnection &connection, const QString &path, const QString &password)
{
    // Same as DbConnectAccess, except that connectTo gets true as its third argument.
    return connection.d->connectTo(path, password, true) ? 1 : 0;
}

void DbSetConnection(RecordSet &set, DbConnection &connection)
{
    set.setConnection(connection);
}

int DbOpenTable(RecordSet &set, const QString &table)
{
    return set.openTable(table) ? 1 : 0;
}

int DbOpenTableSorted(RecordSet &set, const QString &table, const QString &order)
{
    return set.openTableSorted(table, order) ? 1 : 0;
}

int DbSetFilter(RecordSet &set, const QString &criterion)
{
    return set.setFilter(criterion) ? 1 : 0;
}

int DbSetFilter(RecordSet &set, const std::optional<Criterion> &criterion)
{
    return set.setFilter(criterion) ? 1 : 0;
}

int DbFind(RecordSet &set, const Criterion &criterion)
{
    return set.find(criterion) ? 1 : 0;
}

int DbFind(RecordSet &set, const QString &criterion)
{
    return set.find(criterion) ? 1 : 0;
}

int DbMoveFirst(RecordSet &set)
{
    return set.moveFirst() ? 1 : 0;
}

int DbMoveLast(RecordSet &set)
{
    return set.moveLast() ? 1 : 0;
}

int DbMoveNext(RecordSet &set)
{
    return set.moveNext() ? 1 : 0;
}

int DbSkip(RecordSet &set)
{
    return set.skip() ? 1 : 0;
}

int DbReadText(const RecordSet &set, const QString &field, QString &target)
{
    return set.readText(field, &target) ? 1 : 0;
}

int DbReadInt(const RecordSet &set, const QString &field, int &target)
{
    return set.readInt(field, &target) ? 1 : 0;
}

int DbReadBool(const RecordSet &set, const QString &field, bool &target)
{
    return set.readBool(field, &target) ? 1 : 0;
}

int DbReadDateTime(const RecordSet &set, const QString &field, QDateTime &target)
{
    return set.readDateTime(field, &target) ? 1 : 0;
}

int DbWriteText(RecordSet &set, const QString &field, const QString &value)
{
    return set.writeText(field, value) ? 1 : 0;
}

int DbWriteInt(RecordSet &set, const QString &field, int value)
{
    return set.writeInt(field, value) ? 1 : 0;
}

int DbWriteBool(RecordSet &set, const QString &field, bool value)
{
    return set.writeBool(field, value) ? 1 : 0;
}

int DbWriteDateTime(RecordSet &set, const QString &field, const QDateTime &value)
{
    return set.writeDateTime(field, value) ? 1 : 0;
}

int DbAddNew(RecordSet &set)
{
    return set.addNew() ? 1 : 0;
}

int DbUpdate(RecordSet &set)
{
    return set.update() ? 1 : 0;
}

int DbDeleteCurrent(RecordSet &set)
{
    return set.deleteCurrent() ? 1 : 0;
}

int recordCount(const RecordSet &set)
{
    return set.recordCount();
}

void DbCloseRecordSet(RecordSet &set)
{
    set.close();
}

void DbClose(DbConnection &connection)
{
    // The tables bound to the connection are closed while `shared` is still held, and only then is
    // it reset.
    connection.d->closeBoundTables();
    connection.d->shared.reset();
}


// ---------------------------------------------------------------------------------------------
// The usual list read

DbColumnRead DbReadColumn(DbConnection &connection, RecordSet &set, const QString &path,
                          const QString &password, const QString &table, const QString &field)
{
    DbColumnRead read;
    if (DbConnectAccess(connection, path, password) == 1) {
        // The filter is cleared before the set is bound and opened, so a filter left from an
        // earlier read does not narrow this one.
        DbSetFilter(set, QString());
        DbSetConnection(set, connection);
        if (DbOpenTable(set, table) == 1) {
            DbMoveFirst(set);
            // The count is taken once, after moving to the first record. With 3 records the loop
            // reads, appends and moves next 3 times, and a field that fails to read still adds an
            // empty string, so the list keeps one entry per record.
            const int count = recordCount(set);
            read.values.reserve(count);
            for (int i = 0; i < count; ++i) {
                QString value;
                DbReadText(set, field, value);
                read.values.append(value);
                DbMoveNext(set);
            }
        }
    }
    // The fault is read from the connection after the whole read, so a fault at connect, at open
    // or at any row gives a non-empty failure; an empty message means success.
    read.failure = DbFailureMessage(connection);
    if (!read.failure.isEmpty())
        read.values.clear(); // rows of a file that failed are never shown as the table
    return read;
}

} // namespace corvalen
