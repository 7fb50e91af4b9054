/*
 * Turns a connection's recorded fault into a message for the user that names the file and a cause,
 * or gives an empty string when nothing failed. DbFailed gives the same yes or no answer as 1 or
 * 0.
 */
#include "database_p.h"

#include <QFileInfo>

namespace corvalen {

using namespace dbdetail;

int DbFailed(const DbConnection &connection)
{
    return connection.failed() ? 1 : 0;
}

namespace {

QString faultCause(const DbFault &fault)
{
    // The program's own fault codes are matched whole first, before any masking, so they are never
    // read as an engine code.
    switch (fault.code) {
    case kFaultMissingFile:
        return QStringLiteral("文件不存在");
    case kFaultMissingTable:
        return QStringLiteral("文件中没有本程序的表，不是本程序的数据库");
    default:
        break;
    }
    // The low byte of an SQLite extended result code is its primary code, so SQLITE_IOERR_READ
    // (266) falls to SQLITE_IOERR (10).
    switch (fault.code & 0xff) {
    case SQLITE_CORRUPT:
        return QStringLiteral("文件已损坏");
    case SQLITE_NOTADB:
        return QStringLiteral("文件不是本程序的数据库，或数据库密码不对");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("另一个程序正占用该文件，请稍后再试");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满");
    case SQLITE_IOERR:
        return QStringLiteral("磁盘读写出错");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("文件或其所在文件夹不允许写入");
    case SQLITE_CANTOPEN:
        return fault.writing ? QStringLiteral("文件或其所在文件夹不允许写入") : QStringLiteral("文件无法打开");
    default:
        return QStringLiteral("数据库引擎错误 ") + QString::number(fault.code);
    }
}

} // namespace

QString DbFailureMessage(const DbConnection &connection)
{
    const DbFault &fault = connection.d->fault;
    if (!fault.failed)
        return {};
    // Only the file name is shown, without its folder, and the phrase after it depends on whether
    // the fault arose while writing.
    const QString file = QFileInfo(connection.d->path).fileName();
    return QStringLiteral("数据库 ") + file
           + (fault.writing ? QStringLiteral(" 无法写入：") : QStringLiteral(" 已损坏或无法读取："))
           + faultCause(fault);
}

} // namespace corvalen
