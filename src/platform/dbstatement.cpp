/*
 * Helpers for raw SQLite use: quoting names into SQL, error text, preparing statements, and
 * converting between QVariant and SQLite storage classes in both directions. A value written by
 * bindValue does not always read back as the same type through columnValue, because bools and
 * date-times are stored as integer and text.
 */
#include "database_p.h"

namespace corvalen::dbdetail {

QByteArray quoteIdentifier(const QString &name)
{
    // Embedded double quotes are doubled and the whole name is wrapped in quotes, so a"b becomes
    // "a""b" and can stand as an identifier in SQL.
    QByteArray utf8 = name.toUtf8();
    utf8.replace('"', "\"\"");
    return '"' + utf8 + '"';
}

QString errorText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database");
}

Statement prepare(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        // sqlite3_prepare_v2 leaves the handle null on error, and finalizing null is a no-op. A
        // default Statement stands for failure, and errorText gives the reason.
        sqlite3_finalize(stmt);
        return {};
    }
    return Statement(stmt);
}

void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    // An invalid or null QVariant binds SQL NULL.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Bools are stored as the integers 0 and 1, so they read back through columnValue as
        // qlonglong.
        sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the local buffers here may go
        // away after the call.
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime:
        // Date-times are stored as text in kDateTimeFormat and come back from columnValue as a
        // QString, not a QDateTime.
        sqlite3_bind_text(stmt, index,
                          value.toDateTime().toString(QString::fromLatin1(kDateTimeFormat)).toUtf8().constData(), -1,
                          SQLITE_TRANSIENT);
        break;
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        // SQL NULL gives an invalid QVariant.
        return QVariant();
    }
}

} // namespace corvalen::dbdetail
