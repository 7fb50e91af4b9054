/*
 * Helpers for a selected patient: the senior-level test, editing rights, reading a table row into
 * a PatientInfo, and the information box text. The rights depend on the shown list, the user's
 * level and the row's attending doctor.
 */
#include "patientselection.h"

namespace corvalen {

bool IsSeniorLevel(const QString &userLevel)
{
    // Exact comparisons only; any other text, including an empty one, is not senior.
    return userLevel == QStringLiteral("主任") || userLevel == QStringLiteral("超级管理员");
}

bool EditingRightsAllow(bool dischargedShown, const QString &userLevel,
                        const QString &attendingDoctor, const QString &currentUserName)
{
    // A shown discharged list refuses editing even to senior users.
    if (dischargedShown)
        return false;
    return IsSeniorLevel(userLevel) || attendingDoctor == currentUserName;
}

bool EditingRightsAllow(bool dischargedShown, const ProgramValues &values)
{
    // Takes the level, user name and the current patient's attending doctor from the program
    // values.
    return EditingRightsAllow(dischargedShown, values.userLevel,
                              values.currentPatient.attendingDoctor, values.currentUserName);
}

PatientInfo ReadPatientRow(const RecordSet &set)
{
    // A default-constructed PatientInfo, so a field whose read fails keeps its default.
    PatientInfo patient;
    DbReadText(set, QStringLiteral("姓名"), patient.patientName);
    DbReadInt(set, QStringLiteral("住院号"), patient.inpatientNumber);
    DbReadInt(set, QStringLiteral("年龄"), patient.patientAge);
    DbReadText(set, QStringLiteral("住址"), patient.patientAddress);
    DbReadText(set, QStringLiteral("诊断"), patient.patientDiagnosis);
    DbReadText(set, QStringLiteral("性别"), patient.patientSex);
    DbReadDateTime(set, QStringLiteral("入院日期"), patient.admissionDateTime);
    DbReadInt(set, QStringLiteral("床号"), patient.bedNumber);
    DbReadText(set, QStringLiteral("主管医生"), patient.attendingDoctor);
    return patient;
}

QString PatientInfoText(const PatientInfo &patient)
{
    // Age 45 and bed 3 show as "45 岁" and "3床". The date comes from admissionDateText, which
    // ReadPatientRow leaves unset, not from admissionDateTime.
    return QStringLiteral("当前患者信息：\r\n\r\n【姓  名】") + patient.patientName
           + QStringLiteral("\r\n【性  别】") + patient.patientSex + QStringLiteral("\r\n【年  龄】")
           + QString::number(patient.patientAge) + QStringLiteral(" 岁\r\n【住院号】")
           + QString::number(patient.inpatientNumber) + QStringLiteral("\r\n【床  号】")
           + QString::number(patient.bedNumber) + QStringLiteral("床\r\n【入院日期】")
           + patient.admissionDateText + QStringLiteral("\r\n【诊断】") + patient.patientDiagnosis
           + QStringLiteral("\r\n【住址】") + patient.patientAddress;
}

} // namespace corvalen
