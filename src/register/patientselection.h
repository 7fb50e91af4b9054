#pragma once

#include "database.h"
#include "programvalues.h"

#include <QString>

namespace corvalen {

/**
 * Selecting a patient: reading the row into the current patient, the editing rights of the
 * signed-in user and the text of the information box. The main window applies the rights to its
 * toolbar and menus; the record commands check them again when they store or delete a file.
 */

/** "主任" and "超级管理员" may change every patient's records; any other level text counts as "医师". */
bool IsSeniorLevel(const QString &userLevel);

/**
 * EditingRights: the user may change the patient's records when the discharged list is not shown
 * and the user is senior or is the patient's attending doctor, compared exactly.
 */
bool EditingRightsAllow(bool dischargedShown, const QString &userLevel,
                        const QString &attendingDoctor, const QString &currentUserName);
bool EditingRightsAllow(bool dischargedShown, const ProgramValues &values);

/**
 * Reads 姓名, 住院号, 年龄, 住址, 诊断, 性别, 入院日期, 床号 and 主管医生 of the current record into
 * a fresh patient: a field that cannot be read stays empty (0, no date), so no value of another
 * patient can pass into this one. admissionDateText is not set.
 */
PatientInfo ReadPatientRow(const RecordSet &set);

/** The information box text: the patient's details under their labels, lines joined with \r\n. */
QString PatientInfoText(const PatientInfo &patient);

} // namespace corvalen
