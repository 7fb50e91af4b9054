/*
 * Implements RecordSet, a cursor over one SQLite table. It reads the rows a single-field equality
 * filter lets through into memory, serves reads from there and writes changed records back by
 * rowid. Writes to the current record wait in a pending list until the position moves, the filter
 * changes, a record is added, update is called or the table closes. Each set registers with its
 * connection, which can close or unbind all of them. On every access the set compares the shared
 * database's generation with the one it loaded under, and reloads when the two differ.
 */
#include "database_p.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace corvalen {

using namespace dbdetail;

namespace {

// The three comparison kinds a declared column type reduces to; any type without an integer or
// text marker counts as Real.
enum class ColumnKind { Integer, Real, Text };

// A field of the open table: its stored name, the same name quoted for SQL, and its kind.
struct Column {
    QString name;
    QByteArray quoted;
    ColumnKind kind = ColumnKind::Text;
};

// The first matching rule wins: "BIGINT" gives Integer, "VARCHAR(20)" and an empty type give Text,
// "DECIMAL" and "DATE" give Real, and "FLOATING POINT" gives Integer because "POINT" contains INT.
ColumnKind kindOf(const QString &declaredType)
{
    // The engine's own affinity rules, in their order.
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")))
        return ColumnKind::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
        || type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("BLOB")) || type.isEmpty())
        return ColumnKind::Text;
    return ColumnKind::Real;
}

/** The value a criterion compares with, in the column's own type; nothing when it cannot match. */
std::optional<QVariant> criterionOperand(ColumnKind kind, const QString &value)
{
    const QString trimmed = value.trimmed();
    switch (kind) {
    // Integer fields also take "true" and "false" in any case as 1 and 0. Other text must parse as
    // a base-10 integer, so "12.5" and "" give no operand.
    case ColumnKind::Integer: {
        if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return QVariant(qlonglong(1));
        if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return QVariant(qlonglong(0));
        bool ok = false;
        const qlonglong number = trimmed.toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return QVariant(number);
    }
    // Real fields parse the trimmed text as a double; empty or non-numeric text gives no operand.
    case ColumnKind::Real: {
        bool ok = false;
        const double number = trimmed.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return QVariant(number);
    }
    case ColumnKind::Text:
        // Text operands keep their spaces, so " abc" matches only a stored " abc".
        return QVariant(value);
    }
    return std::nullopt;
}

/**
 * One stored value. Texts live as UTF-8 in the set's text arena and become QStrings only when read:
 * a list read touches a few fields of each row, and decoding all of them up front would cost more
 * than the engine's own work.
 */
struct Cell {
    // Null is the default, so a freshly resized row holds all-null cells. Text and Blob cells
    // point into the arena by offset and length; the union holds only the member that matches
    // type.
    enum Type : quint8 { Null, Integer, Real, Text, Blob };
    Type type = Null;
    quint32 length = 0;
    union {
        qint64 integer = 0;
        double real;
        quint64 offset;
    };
};

// An append-only byte store that cells refer to by offset. Offsets stay valid while the buffer
// grows and are lost only on clear, which every load does together with clearing the rows.
// Rewriting a field appends new bytes, and the old ones stay until the next clear.
class TextArena {
public:
    Cell store(Cell::Type type, const char *bytes, int length)
    {
        Cell cell;
        cell.type = type;
        cell.offset = m_bytes.size();
        cell.length = quint32(length);
        m_bytes.append(bytes, size_t(length));
        return cell;
    }
    const char *data(const Cell &cell) const { return m_bytes.data() + cell.offset; }
    void clear() { m_bytes.clear(); }

private:
    std::string m_bytes;
};

// Copies one result column into a Cell while the statement still holds the row, because text and
// blob bytes must be copied before the next step.
Cell cellFromColumn(sqlite3_stmt *stmt, int column, TextArena &arena)
{
    Cell cell;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        cell.type = Cell::Integer;
        cell.integer = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        cell.type = Cell::Real;
        cell.real = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        cell = arena.store(Cell::Text, text, sqlite3_column_bytes(stmt, column));
        break;
    }
    case SQLITE_BLOB: {
        const char *blob = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        const int length = sqlite3_column_bytes(stmt, column);
        // An empty blob can come back as a null pointer, so it is stored as zero bytes from an
        // empty literal.
        cell = arena.store(Cell::Blob, blob ? blob : "", blob ? length : 0);
        break;
    }
    default:
        break;
    }
    return cell;
}

// Int, LongLong and Bool become Integer, and Double becomes Real. Every other type, such as a date
// or a byte array, is stored as its toString() text, and an invalid or null variant stays Null.
Cell cellFromVariant(const QVariant &value, TextArena &arena)
{
    Cell cell;
    if (!value.isValid() || value.isNull())
        return cell;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        cell.type = Cell::Integer;
        cell.integer = value.toLongLong();
        return cell;
    case QMetaType::Double:
        cell.type = Cell::Real;
        cell.real = value.toDouble();
        return cell;
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return arena.store(Cell::Text, utf8.constData(), int(utf8.size()));
    }
    }
}

QVariant cellValue(const Cell &cell, const TextArena &arena)
{
    switch (cell.type) {
    case Cell::Integer:
        // Integers always come back as qlonglong, which the typed readers test for.
        return QVariant(qlonglong(cell.integer));
    case Cell::Real:
        return QVariant(cell.real);
    case Cell::Text:
        return QVariant(QString::fromUtf8(arena.data(cell), qsizetype(cell.length)));
    case Cell::Blob:
        return QVariant(QByteArray(arena.data(cell), qsizetype(cell.length)));
    case Cell::Null:
        break;
    }
    return QVariant();
}

/** The same comparison the engine makes for "<field> = ?" with the operand bound in the field's type. */
bool storedMatches(ColumnKind kind, const Cell &stored, const TextArena &arena, const QVariant &operand,
                   const QByteArray &operandUtf8)
{
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Real:
        // An integer operand against a stored integer compares exactly. Otherwise both sides
        // compare as doubles, so a stored 3 matches a Real operand 3.0. Text or null stored in a
        // number field never matches.
        if (stored.type == Cell::Integer && operand.typeId() == QMetaType::LongLong)
            return stored.integer == operand.toLongLong();
        if (stored.type == Cell::Integer)
            return double(stored.integer) == operand.toDouble();
        if (stored.type == Cell::Real)
            return stored.real == operand.toDouble();
        return false;
    case ColumnKind::Text:
        // Matching is byte equality of UTF-8, so it is case-sensitive: "Abc" does not find "abc".
        return stored.type == Cell::Text && stored.length == quint32(operandUtf8.size())
               && std::memcmp(arena.data(stored), operandUtf8.constData(), stored.length) == 0;
    }
    return false;
}

// isNew marks a record added in memory and not yet inserted, whose rowid is still 0. values holds
// one cell per column, in column order.
struct Row {
    qint64 rowid = 0;
    bool isNew = false;
    std::vector<Cell> values;
};

} // namespace

// RecordSet reaches this through d. The rows, arena and position are mutable because const reads
// may trigger a reload.
class RecordSetPrivate {
public:
    // Leaving the connection's list keeps the connection from calling into a destroyed set.
    ~RecordSetPrivate() { unbind(); }

    std::shared_ptr<DbConnectionPrivate> connection;
    std::optional<Criterion> filter;

    // The open table.
    bool open = false;
    // Set only while a table is open, so db() returns null on a closed set.
    std::shared_ptr<SharedDatabase> shared;
    QString table;
    QByteArray quotedTable;
    std::vector<Column> columns;
    // The ORDER BY terms built from the sort string, empty when the table is unsorted.
    QByteArray orderSql;

    // Rows the filter lets through, in the set's order; read once, then served from memory and
    // written through by rowid.
    mutable bool loaded = false;
    // The shared database's generation at the last load; any other current value means rows may
    // have changed.
    mutable quint64 loadedGeneration = 0;
    mutable std::vector<Row> rows;
    mutable TextArena arena;
    mutable int current = 0;
    // After a delete the position holds the following record, which becomes current at the next move.
    mutable bool onDeleted = false;
    // Column index and value of each write to the current record not yet stored, one entry per
    // column, in first-write order.
    std::vector<std::pair<int, QVariant>> pending;

    void unbind()
    {
        if (!connection)
            return;
        auto &sets = connection->sets;
        // Erase-remove drops every entry for this set, then the set forgets the connection.
        sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
        connection.reset();
    }

    // Binding to the same connection again does nothing, so the set is never listed twice.
    void bind(const std::shared_ptr<DbConnectionPrivate> &to)
    {
        if (connection == to)
            return;
        unbind();
        connection = to;
        if (connection)
            connection->sets.push_back(this);
    }

    sqlite3 *db() const { return shared ? shared->db.get() : nullptr; }

    void setError(const QString &text) const
    {
        if (connection)
            connection->lastError = text;
    }

    /** The engine said `code` where a row or "done" was due: the file failed, not the search. */
    void fail(int code, bool writing) const
    {
        setError(errorText(db()));
        if (connection)
            connection->fail(code, writing, table);
    }

    // An exact match comes first, then a case-insensitive match of the trimmed name, so "Name "
    // finds a column named "name".
    int findColumn(const QString &name) const
    {
        // A table has a handful of fields: comparing names beats hashing them on every read.
        for (int i = 0; i < int(columns.size()); ++i)
            if (columns[i].name == name)
                return i;
        const QString trimmed = name.trimmed();
        for (int i = 0; i < int(columns.size()); ++i)
            if (columns[i].name.compare(trimmed, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Pending writes are stored before anything is cleared. The flush result is not checked here,
    // so a failed store still closes and leaves its error on the connection.
    void closeTable()
    {
        if (open)
            flush();
        open = false;
        shared.reset();
        table.clear();
        quotedTable.clear();
        columns.clear();
        orderSql.clear();
        rows.clear();
        arena.clear();
        loaded = false;
        current = 0;
        onDeleted = false;
        pending.clear();
    }

    bool openTable(const QString &name, const QString &order)
    {
        // Closing first means a failed open always leaves the set closed.
        closeTable();
        if (!connection || !connection->shared)
            return false;
        std::shared_ptr<SharedDatabase> target = connection->shared;
        sqlite3 *handle = target->db.get();

        // The table must be one of the file's real tables; its stored name is what gets quoted.
        QString realName;
        // The exact name is tried first and the case-insensitive one only if that finds nothing,
        // so the stored spelling is the one that gets quoted.
        for (const char *sql : {"SELECT name FROM sqlite_master WHERE type='table' AND name=?1",
                                "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"}) {
            if (!realName.isEmpty())
                break;
            Statement stmt = prepare(handle, sql);
            if (!stmt) {
                failOpen(handle, sqlite3_errcode(handle));
                return false;
            }
            bindValue(stmt.get(), 1, name.trimmed());
            const int rc = sqlite3_step(stmt.get());
            if (rc == SQLITE_ROW)
                realName = columnValue(stmt.get(), 0).toString();
            else if (rc != SQLITE_DONE) {
                failOpen(handle, rc);
                return false;
            }
        }
        // Engine-internal tables whose names start with "sqlite_" are refused as if they did not
        // exist.
        if (realName.isEmpty() || realName.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
            setError(QStringLiteral("没有这个表"));
            // The program's files hold every table it opens: one without it is not the file it was.
            connection->fail(kFaultMissingTable, false, name.trimmed());
            return false;
        }

        std::vector<Column> cols;
        const QByteArray quoted = quoteIdentifier(realName);
        {
            // table_info yields one row per column, with the name in column 1 and the declared
            // type in column 2.
            Statement stmt = prepare(handle, "PRAGMA table_info(" + quoted + ")");
            if (!stmt) {
                failOpen(handle, sqlite3_errcode(handle), realName);
                return false;
            }
            int rc;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
                Column column;
                column.name = columnValue(stmt.get(), 1).toString();
                column.quoted = quoteIdentifier(column.name);
                column.kind = kindOf(columnValue(stmt.get(), 2).toString());
                cols.push_back(column);
            }
            if (rc != SQLITE_DONE) {
                failOpen(handle, rc, realName);
                return false;
            }
        }
        // A table with no columns fails with only an error text, and the connection is not told of
        // a fault.
        if (cols.empty()) {
            setError(QStringLiteral("表没有字段"));
            return false;
        }

        // The columns must be in place before the sort string is parsed, because parseOrder looks
        // its fields up among them.
        shared = target;
        table = realName;
        quotedTable = quoted;
        columns = std::move(cols);

        // A bad sort string closes the table again, so the set never stays open with an unchecked
        // order.
        if (!order.trimmed().isEmpty() && !parseOrder(order)) {
            closeTable();
            setError(QStringLiteral("排序字段不存在"));
            return false;
        }
        open = true;
        loaded = false;
        current = 0;
        return true;
    }

    /** An open that the engine failed (no table is open yet, so the set's own `fail` cannot name it). */
    void failOpen(sqlite3 *handle, int code, const QString &name = {}) const
    {
        setError(errorText(handle));
        connection->fail(code, false, name);
    }

    // Accepts comma-separated "field [ASC|DESC]" terms, where the field may be written in
    // brackets. With Name a text field and Bed an integer, "[Name] desc, Bed" becomes quoted Name
    // COLLATE corvalen_zh DESC, then quoted Bed ASC. An unknown field or a third word rejects the
    // whole string.
    bool parseOrder(const QString &order)
    {
        QByteArray sql;
        for (const QString &part : order.split(QLatin1Char(','))) {
            const QStringList words = part.simplified().split(QLatin1Char(' '));
            if (words.isEmpty() || words.size() > 2 || words.first().isEmpty())
                return false;
            QString fieldName = words.first();
            if (fieldName.startsWith(QLatin1Char('[')) && fieldName.endsWith(QLatin1Char(']')))
                fieldName = fieldName.mid(1, fieldName.size() - 2);
            const int column = findColumn(fieldName);
            if (column < 0)
                return false;
            bool descending = false;
            if (words.size() == 2) {
                if (words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                    descending = true;
                else if (words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
                    return false;
            }
            if (!sql.isEmpty())
                sql += ", ";
            sql += columns[column].quoted;
            // Text fields sort by the corvalen_zh collation; a connection without that collation
            // fails to prepare the load statement.
            if (columns[column].kind == ColumnKind::Text)
                sql += " COLLATE corvalen_zh";
            sql += descending ? " DESC" : " ASC";
        }
        orderSql = sql;
        return true;
    }

    /** Reads the rows the filter lets through, unless that was done since the last change. */
    void ensureLoaded() const
    {
        if (!open)
            return;
        if (loaded && loadedGeneration == shared->generation)
            return;
        // Whether a current record existed, whether it was an added one, and its rowid are saved
        // here, because load resets the position.
        const bool reload = loaded;
        const bool hadCurrent = reload && !onDeleted && current < int(rows.size());
        const bool currentWasNew = hadCurrent && rows[current].isNew;
        const qint64 keep = hadCurrent ? rows[current].rowid : 0;
        load();
        if (!reload)
            return;
        // Rows changed behind the set (a rollback, a statement run directly): read them again and
        // keep the current record with its unstored writes, so nothing typed is lost.
        auto *self = const_cast<RecordSetPrivate *>(this);
        int found = -1;
        // An added record has no stored row to find, so an empty one is appended at the end. A
        // stored record is looked up by its rowid in the new rows.
        if (currentWasNew) {
            Row row;
            row.isNew = true;
            row.values.resize(columns.size());
            rows.push_back(std::move(row));
            found = int(rows.size()) - 1;
        } else if (hadCurrent) {
            for (int i = 0; i < int(rows.size()) && found < 0; ++i)
                if (rows[i].rowid == keep)
                    found = i;
        }
        // If the record is gone, deleted elsewhere or now outside the filter, its pending writes
        // are dropped and the position returns to the first row.
        if (found < 0) {
            self->pending.clear();
            current = 0;
            return;
        }
        current = found;
        // The pending writes are replayed into the found row, so the values read match what update
        // will store.
        for (const auto &[column, value] : self->pending)
            rows[found].values[column] = cellFromVariant(value, arena);
    }

    void load() const
    {
        // The set is marked loaded before the query runs, so a failure leaves it empty and it does
        // not retry until the generation changes.
        rows.clear();
        arena.clear();
        current = 0;
        onDeleted = false;
        loaded = true;
        loadedGeneration = shared->generation;

        int filterColumn = -1;
        std::optional<QVariant> operand;
        if (filter) {
            filterColumn = findColumn(filter->field);
            // A filter field the table lacks leaves the set empty rather than unfiltered.
            if (filterColumn < 0)
                return;
            operand = criterionOperand(columns[filterColumn].kind, filter->value);
            if (!operand)
                return; // e.g. an empty value on an integer field: nothing matches
        }

        // rowid is result column 0, which is why the loop below reads table columns from index 1.
        QByteArray sql = "SELECT rowid";
        for (const Column &column : columns)
            sql += ", " + column.quoted;
        sql += " FROM " + quotedTable;
        if (filterColumn >= 0)
            sql += " WHERE " + columns[filterColumn].quoted + " = ?1";
        sql += " ORDER BY ";
        if (!orderSql.isEmpty())
            sql += orderSql + ", ";
        // Ending with rowid makes the order total, so records with equal sort keys keep the same
        // order across reloads.
        sql += "rowid ASC";

        Statement stmt = prepare(db(), sql);
        if (!stmt) {
            fail(sqlite3_errcode(db()), false);
            return;
        }
        if (operand)
            bindValue(stmt.get(), 1, *operand);
        const int count = int(columns.size());
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            Row row;
            row.rowid = sqlite3_column_int64(stmt.get(), 0);
            row.values.reserve(count);
            for (int i = 0; i < count; ++i)
                row.values.push_back(cellFromColumn(stmt.get(), i + 1, arena));
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            // A damaged page or a lock ends the read early: the rows read so far are not the
            // table, and nothing of them may be shown as if it were.
            rows.clear();
            arena.clear();
            fail(rc, false);
        }
    }

    /** The current record, or nothing at the end, on a deleted record or without a table. */
    const Row *currentRow() const
    {
        if (!open)
            return nullptr;
        ensureLoaded();
        // After a delete, current already points at the following record, but onDeleted hides it
        // until the next move.
        if (onDeleted || current < 0 || current >= int(rows.size()))
            return nullptr;
        return &rows[current];
    }

    // Refreshes one row's cells from the stored record. New bytes are appended to the arena, and
    // the old ones stay until the next load.
    bool reloadRow(Row &row) const
    {
        QByteArray sql = "SELECT ";
        for (int i = 0; i < int(columns.size()); ++i)
            sql += (i ? ", " : "") + columns[i].quoted;
        sql += " FROM " + quotedTable + " WHERE rowid = ?1";
        Statement stmt = prepare(db(), sql);
        if (!stmt)
            return false;
        sqlite3_bind_int64(stmt.get(), 1, row.rowid);
        if (sqlite3_step(stmt.get()) != SQLITE_ROW)
            return false;
        for (int i = 0; i < int(columns.size()); ++i)
            row.values[i] = cellFromColumn(stmt.get(), i, arena);
        return true;
    }

    /** Stores the pending writes (and a record just added) of the current record. */
    // `rowGone`: an update matched no stored row (another set deleted it); its writes are dropped.
    bool flush(bool *rowGone = nullptr)
    {
        // With nothing loaded no record can have writes, so there is nothing to store.
        if (!open || !loaded)
            return true;
        // With the position on a deleted record or past the end there is no record to store, so
        // any pending writes are discarded.
        if (onDeleted || current < 0 || current >= int(rows.size())) {
            pending.clear();
            return true;
        }
        Row &row = rows[current];
        if (!row.isNew && pending.empty())
            return true;

        QByteArray sql;
        // An added record with no writes is still inserted, using DEFAULT VALUES. Otherwise only
        // the written columns are named: writes to column 2, then column 0, give (c2, c0) VALUES
        // (?1, ?2).
        if (row.isNew) {
            if (pending.empty()) {
                sql = "INSERT INTO " + quotedTable + " DEFAULT VALUES";
            } else {
                QByteArray names;
                QByteArray marks;
                for (int i = 0; i < int(pending.size()); ++i) {
                    names += (i ? ", " : "") + columns[pending[i].first].quoted;
                    marks += (i ? ", ?" : "?") + QByteArray::number(i + 1);
                }
                sql = "INSERT INTO " + quotedTable + " (" + names + ") VALUES (" + marks + ")";
            }
        } else {
            // The rowid binds after the values: two writes give SET a = ?1, b = ?2 WHERE rowid =
            // ?3.
            QByteArray assignments;
            for (int i = 0; i < int(pending.size()); ++i)
                assignments += (i ? ", " : "") + columns[pending[i].first].quoted + " = ?" + QByteArray::number(i + 1);
            sql = "UPDATE " + quotedTable + " SET " + assignments + " WHERE rowid = ?"
                  + QByteArray::number(int(pending.size()) + 1);
        }
        Statement stmt = prepare(db(), sql);
        if (!stmt) {
            fail(sqlite3_errcode(db()), true);
            return false;
        }
        for (int i = 0; i < int(pending.size()); ++i)
            bindValue(stmt.get(), i + 1, pending[i].second);
        if (!row.isNew)
            sqlite3_bind_int64(stmt.get(), int(pending.size()) + 1, row.rowid);
        const int rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE) {
            fail(rc, true);
            return false;
        }
        // An update that changed no row means the stored row is gone. flush still returns true,
        // and only a caller passing rowGone learns of it.
        if (!row.isNew && sqlite3_changes(db()) == 0) {
            pending.clear();
            setError(QStringLiteral("记录已不存在"));
            if (rowGone)
                *rowGone = true;
            return true;
        }
        if (row.isNew) {
            // With the new rowid in place, later writes update this record and reloads can find it
            // again.
            row.rowid = sqlite3_last_insert_rowid(db());
            row.isNew = false;
        }
        pending.clear();
        // Read back what the engine stored, so that reads and finds see the stored types.
        reloadRow(row);
        return true;
    }

    // Pending writes are stored before the move, so a failed store keeps the position. The index
    // is clamped to [0, size], and size itself is the end and returns false: with 3 rows,
    // moveTo(5) sits at 3.
    bool moveTo(int index)
    {
        if (!open)
            return false;
        ensureLoaded();
        if (!flush())
            return false;
        onDeleted = false;
        current = std::clamp(index, 0, int(rows.size()));
        return current < int(rows.size());
    }

    bool write(const QString &field, const QVariant &value)
    {
        // Writes change only memory and the pending list; nothing reaches the file before flush.
        if (!currentRow())
            return false;
        const int column = findColumn(field);
        if (column < 0)
            return false;
        QVariant stored = value;
        if (columns[column].kind != ColumnKind::Text && value.typeId() == QMetaType::QString) {
            // A number field takes a number written as text, or nothing for an empty text.
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) {
                stored = QVariant();
            } else {
                // Writing "42" to an Integer field stores 42. "4x" is refused, and neither the row
                // nor the pending list changes.
                const auto number = criterionOperand(columns[column].kind, text);
                if (!number)
                    return false;
                stored = *number;
            }
        }
        Row &row = rows[current];
        row.values[column] = cellFromVariant(stored, arena);
        // A second write to the same field replaces its pending value, so each column is stored
        // once.
        for (auto &entry : pending) {
            if (entry.first == column) {
                entry.second = stored;
                return true;
            }
        }
        pending.emplace_back(column, stored);
        return true;
    }

    std::optional<QVariant> read(const QString &field) const
    {
        const Row *row = currentRow();
        if (!row)
            return std::nullopt;
        const int column = findColumn(field);
        if (column < 0)
            return std::nullopt;
        return cellValue(row->values[column], arena);
    }
};

// Each set stores its pending writes while the connection can still run them; the sets stay bound
// afterwards.
void DbConnectionPrivate::closeBoundTables()
{
    for (RecordSetPrivate *set : sets)
        set->closeTable();
}

void DbConnectionPrivate::unbindSets()
{
    // The loop runs over a copy because unbind erases each set from sets.
    for (RecordSetPrivate *set : std::vector<RecordSetPrivate *>(sets))
        set->unbind();
}

// ---------------------------------------------------------------------------------------------
// RecordSet

RecordSet::RecordSet() : d(std::make_unique<RecordSetPrivate>()) {}

// The table is closed here so pending writes are stored before RecordSetPrivate's destructor
// unbinds the set.
RecordSet::~RecordSet()
{
    d->closeTable();
}

void RecordSet::setConnection(DbConnection &connection)
{
    d->bind(connection.d);
}

bool RecordSet::openTable(const QString &table)
{
    return d->openTable(table, QString());
}

// An empty sort string closes any open table and fails, rather than opening the table unsorted.
bool RecordSet::openTableSorted(const QString &table, const QString &order)
{
    if (order.trimmed().isEmpty()) {
        d->closeTable();
        return false;
    }
    return d->openTable(table, order);
}

bool RecordSet::setFilter(const std::optional<Criterion> &criterion)
{
    if (!d->open) {
        // Remembered for the next open; nothing is applied now.
        d->filter = criterion;
        return false;
    }
    // Rows not read yet need not be read now: only the filtered ones are.
    if (!d->flush())
        return false;
    // Clearing loaded forces a full load under the new criterion, and that load resets the
    // position to the first row.
    d->filter = criterion;
    d->loaded = false;
    d->ensureLoaded();
    // A field the open table lacks lets nothing through here, and the criterion still holds for
    // the table opened next (a filter may be set before the table it is meant for is opened).
    return !criterion || d->findColumn(criterion->field) >= 0;
}

bool RecordSet::setFilter(const QString &criterionText)
{
    // An empty text removes the filter. Text that Criterion::parse rejects fails and leaves the
    // old filter in place.
    if (criterionText.trimmed().isEmpty())
        return setFilter(std::optional<Criterion>());
    const auto criterion = Criterion::parse(criterionText);
    if (!criterion)
        return false;
    return setFilter(criterion);
}

// The search runs forward from the current record, which is itself included, so a second find
// without a move returns the same record. A match on the current record does not move or store
// anything.
bool RecordSet::find(const Criterion &criterion)
{
    if (!d->open)
        return false;
    d->ensureLoaded();
    const int column = d->findColumn(criterion.field);
    if (column < 0)
        return false;
    const auto operand = criterionOperand(d->columns[column].kind, criterion.value);
    if (!operand)
        return false;
    // At the end there is nothing left to search, even if earlier rows would match.
    if (d->current >= int(d->rows.size()))
        return false;
    const ColumnKind kind = d->columns[column].kind;
    const QByteArray operandUtf8 = kind == ColumnKind::Text ? operand->toString().toUtf8() : QByteArray();
    for (int i = d->current; i < int(d->rows.size()); ++i) {
        if (storedMatches(kind, d->rows[i].values[column], d->arena, *operand, operandUtf8)) {
            // On a deleted position the following record is the first candidate, and moveTo is
            // needed to make it current.
            if (i != d->current || d->onDeleted) {
                if (!d->moveTo(i))
                    return false;
            }
            return true;
        }
    }
    return false;
}

bool RecordSet::find(const QString &criterionText)
{
    const auto criterion = Criterion::parse(criterionText);
    if (!criterion)
        return false;
    return find(*criterion);
}

bool RecordSet::moveFirst()
{
    return d->moveTo(0);
}

bool RecordSet::moveLast()
{
    if (!d->open)
        return false;
    d->ensureLoaded();
    // On an empty set this moves to 0, which is the end, and returns false.
    return d->moveTo(std::max(0, int(d->rows.size()) - 1));
}

bool RecordSet::moveNext()
{
    if (!d->open)
        return false;
    d->ensureLoaded();
    // After a delete, current already indexes the following record, so the move goes there rather
    // than past it.
    if (d->onDeleted)
        return d->moveTo(d->current);
    if (d->current >= int(d->rows.size()))
        return false;
    return d->moveTo(d->current + 1);
}

bool RecordSet::skip()
{
    return moveNext();
}

bool RecordSet::isOpen() const
{
    return d->open;
}

bool RecordSet::atEnd() const
{
    if (!d->open)
        return true;
    d->ensureLoaded();
    return d->current >= int(d->rows.size());
}

int RecordSet::recordCount() const
{
    if (!d->open)
        return 0;
    d->ensureLoaded();
    return int(d->rows.size());
}

bool RecordSet::readText(const QString &field, QString *target) const
{
    const std::optional<QVariant> value = d->read(field);
    if (!value || !target)
        return false;
    // Blob values are decoded as UTF-8, and a null value reads as an empty string.
    if (value->typeId() == QMetaType::QByteArray)
        *target = QString::fromUtf8(value->toByteArray());
    else
        *target = value->toString();
    return true;
}

bool RecordSet::readInt(const QString &field, int *target) const
{
    const std::optional<QVariant> value = d->read(field);
    if (!value || !target)
        return false;
    if (!value->isValid() || value->isNull()) {
        *target = 0;
        return true;
    }
    // Integers are narrowed to int. Doubles round half away from zero, so 2.5 reads as 3 and -2.5
    // as -3.
    if (value->typeId() == QMetaType::LongLong) {
        *target = int(value->toLongLong());
        return true;
    }
    if (value->typeId() == QMetaType::Double) {
        *target = int(std::llround(value->toDouble()));
        return true;
    }
    // Text reads "" as 0 and " 12 " as 12, while "12.5" fails and leaves target unchanged.
    const QString text = value->toString().trimmed();
    if (text.isEmpty()) {
        *target = 0;
        return true;
    }
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (!ok)
        return false;
    *target = number;
    return true;
}

bool RecordSet::readBool(const QString &field, bool *target) const
{
    const std::optional<QVariant> value = d->read(field);
    if (!value || !target)
        return false;
    if (!value->isValid() || value->isNull()) {
        *target = false;
        return true;
    }
    // Any nonzero number is true. Text is true only for "true" in any case, "1" or "-1", so "yes"
    // reads as false and still succeeds.
    if (value->typeId() == QMetaType::LongLong || value->typeId() == QMetaType::Double) {
        *target = value->toDouble() != 0;
        return true;
    }
    const QString text = value->toString().trimmed();
    *target = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")
              || text == QLatin1String("-1");
    return true;
}

bool RecordSet::readDateTime(const QString &field, QDateTime *target) const
{
    const std::optional<QVariant> value = d->read(field);
    if (!value || !target)
        return false;
    if (!value->isValid() || value->isNull()) {
        *target = QDateTime();
        return true;
    }
    const QString text = value->toString().trimmed();
    if (text.isEmpty()) {
        *target = QDateTime();
        return true;
    }
    // Tries kDateTimeFormat first, then ISO 8601, then a bare yyyy-MM-dd date at midnight. Text
    // none of these parse fails and leaves target unchanged.
    QDateTime parsed = QDateTime::fromString(text, QString::fromLatin1(kDateTimeFormat));
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            parsed = QDateTime(date, QTime(0, 0));
    }
    if (!parsed.isValid())
        return false;
    *target = parsed;
    return true;
}

QVariant RecordSet::value(const QString &field) const
{
    const std::optional<QVariant> value = d->read(field);
    // Having no current record or no such field gives the same invalid QVariant as a null field.
    return value ? *value : QVariant();
}

bool RecordSet::writeText(const QString &field, const QString &value)
{
    return d->write(field, QVariant(value));
}

bool RecordSet::writeInt(const QString &field, int value)
{
    return d->write(field, QVariant(qlonglong(value)));
}

bool RecordSet::writeBool(const QString &field, bool value)
{
    // Bools are stored as 1 and 0, which readBool reads back through its number branch.
    return d->write(field, QVariant(qlonglong(value ? 1 : 0)));
}

bool RecordSet::writeDateTime(const QString &field, const QDateTime &value)
{
    // An invalid date time clears the field. A valid one is stored as text in kDateTimeFormat, the
    // format readDateTime tries first.
    if (!value.isValid())
        return d->write(field, QVariant());
    return d->write(field, QVariant(value.toString(QString::fromLatin1(kDateTimeFormat))));
}

bool RecordSet::addNew()
{
    if (!d->open)
        return false;
    d->ensureLoaded();
    if (!d->flush())
        return false;
    // The new record sits at the end of the in-memory rows, whatever the sort order, and is
    // inserted at the next flush.
    Row row;
    row.isNew = true;
    row.values.resize(d->columns.size());
    d->rows.push_back(std::move(row));
    d->current = int(d->rows.size()) - 1;
    d->onDeleted = false;
    return true;
}

bool RecordSet::update()
{
    if (!d->currentRow())
        return false;
    bool rowGone = false;
    // A vanished row counts as a failure here, even though flush itself returned true.
    return d->flush(&rowGone) && !rowGone;
}

bool RecordSet::deleteCurrent()
{
    if (!d->currentRow())
        return false;
    Row &row = d->rows[d->current];
    // A record added but not yet inserted is dropped from memory only.
    if (!row.isNew) {
        Statement stmt = prepare(d->db(), "DELETE FROM " + d->quotedTable + " WHERE rowid = ?1");
        if (!stmt) {
            d->fail(sqlite3_errcode(d->db()), true);
            return false;
        }
        sqlite3_bind_int64(stmt.get(), 1, row.rowid);
        const int rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE) {
            d->fail(rc, true);
            return false;
        }
    }
    d->pending.clear();
    // Erasing leaves current on the following record. onDeleted makes reads see no record until
    // the next move.
    d->rows.erase(d->rows.begin() + d->current);
    d->onDeleted = true;
    return true;
}

void RecordSet::close()
{
    d->closeTable();
}

} // namespace corvalen
