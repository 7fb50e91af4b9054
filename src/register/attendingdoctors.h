#pragma once

#include <QString>
#include <QStringList>

namespace corvalen {

/**
 * The attending doctors a patient may be given. The patient list's doctor filter lists the users
 * of table `用户` (ReadDoctorNames) and matches a patient's 主管医生 exactly, so a patient stored
 * with any other 主管医生 could be found only under "全科". The registration and edit windows
 * therefore offer the rows of table `主管医生` that name a user, and refuse a doctor that is no
 * user; adding a user in "用户与密码" also adds him to `主管医生`, so that a new ward's doctors are
 * there once they are its users. A table `用户` without any user (no sign-in could have happened
 * on it) leaves both as they are.
 */

/** The users the doctor filter lists, read from mbk.mdb in the run directory. */
QStringList DoctorFilterNames(const QString &runDirectory, const QString &password);

/** `doctorRows` (the rows of 主管医生, in stored order) that the doctor filter can show. */
QStringList OfferedDoctors(const QStringList &doctorRows, const QStringList &filterNames);

/**
 * Why `doctor` may not be stored as a patient's 主管医生, or empty when it may: it must be one of
 * `filterNames` (when there are any).
 */
QString AttendingDoctorProblem(const QString &doctor, const QStringList &filterNames);

/**
 * Adds `name` to table 主管医生 of 库.mdb unless a row holds it already. True when it is there
 * afterwards, or when there is no 库.mdb to add it to (the start names a missing file); false with
 * the database's message otherwise.
 */
bool AddAttendingDoctor(const QString &runDirectory, const QString &password, const QString &name,
                        QString *error);

} // namespace corvalen
