/*
 * Keeps the doctors a patient may be given in step with the doctor filter. DoctorFilterNames reads
 * the filter's names from mbk.mdb. OfferedDoctors and AttendingDoctorProblem judge 主管医生 rows and
 * typed names against those names, and AddAttendingDoctor writes a name into the 主管医生 table of
 * 库.mdb. An empty name list lifts the restriction in both judging functions.
 */
#include "attendingdoctors.h"

#include "database.h"
#include "patientlist.h"

#include <QDir>
#include <QFileInfo>

namespace corvalen {

namespace {

const QString kDoctorTable = QStringLiteral("主管医生");
const QString kDoctorField = QStringLiteral("医生姓名");

} // namespace

QStringList DoctorFilterNames(const QString &runDirectory, const QString &password)
{
    // A local connection and record set serve this one read; the set is closed before the names
    // are returned.
    DbConnection connection;
    RecordSet set;
    QStringList names =
        ReadDoctorNames(connection, set, QDir(runDirectory).filePath(QStringLiteral("mbk.mdb")), password);
    DbCloseRecordSet(set);
    return names;
}

QStringList OfferedDoctors(const QStringList &doctorRows, const QStringList &filterNames)
{
    if (filterNames.isEmpty())
        return doctorRows;
    QStringList offered;
    // Keeps stored order and drops repeats: rows [A, B, A, C] with names [A, C] give [A, C].
    for (const QString &doctor : doctorRows) {
        if (filterNames.contains(doctor) && !offered.contains(doctor))
            offered << doctor;
    }
    return offered;
}

QString AttendingDoctorProblem(const QString &doctor, const QStringList &filterNames)
{
    // The match is exact, so a name with a trailing space is refused.
    if (filterNames.isEmpty() || filterNames.contains(doctor))
        return {};
    const QString how = QStringLiteral("主管医生须是本程序的用户：新的医生请由超级管理员在“维护”→“用户密码”中"
                                       "添加为用户，添加后即可选为主管医生。");
    // A blank or whitespace-only choice gets the request to pick a doctor rather than the
    // not-a-user text.
    if (doctor.trimmed().isEmpty())
        return QStringLiteral("请选择主管医生。\r\n") + how;
    return QStringLiteral("主管医生“") + doctor
           + QStringLiteral("”不是本程序的用户，按医生列出病人时找不到该病人。\r\n请从列表中选择主管医生。")
           + how;
}

bool AddAttendingDoctor(const QString &runDirectory, const QString &password, const QString &name,
                        QString *error)
{
    const QString path = QDir(runDirectory).filePath(QStringLiteral("库.mdb"));
    // A missing library counts as success, with no row written.
    if (!QFileInfo::exists(path))
        return true;
    DbConnection connection;
    RecordSet set;
    bool stored = false;
    if (DbConnectAccess(connection, path, password) == 1) {
        DbSetFilter(set, QString());
        DbSetConnection(set, connection);
        if (DbOpenTable(set, kDoctorTable) == 1) {
            // A row already holding the name ends the check without writing; otherwise a new row
            // is added, filled and updated, each step only after the one before succeeded.
            stored = DbFind(set, Criterion::equals(kDoctorField, name)) == 1
                     || (DbAddNew(set) == 1 && DbWriteText(set, kDoctorField, name) == 1 && DbUpdate(set) == 1);
        }
        DbCloseRecordSet(set);
    }
    if (!stored && error) {
        const QString cause = DbFailureMessage(connection);
        *error = cause.isEmpty() ? QStringLiteral("数据库 库.mdb 无法打开") : cause;
    }
    return stored;
}

} // namespace corvalen
