#pragma once

#include "database.h"
#include "patientfieldsform.h"
#include "programvalues.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>

namespace corvalen {

/** What registration writes into a new patient's admission record, as typed in the window. */
struct AdmissionRecordFill {
    QString runDirectory;
    QString hospitalName;
    bool western = false;       // 选中 of row "选择框1" of 修改
    QString name;               // 编辑框1
    QString ageText;            // 编辑框2, as typed
    QString sex;                // 组合框2
    QString numberText;         // 编辑框3, as typed
    int inpatientNumber = 0;    // as stored
    QString address;            // 编辑框4
    QString diagnosis;          // 组合框1
    QDateTime admission;        // 日期框1
};

/** What the window needs of the rest of the program; the main window's wiring provides it. */
struct PatientRegisterHooks {
    /** Writes the admission record; false with a reason when it could not be written. */
    std::function<bool(const AdmissionRecordFill &, QString *error)> writeAdmissionRecord;
    /** The keys of a patient's record files in the record library. */
    RecordKeysRule recordKeys;
    /** Whether the patient's record file names fit the file system. */
    RecordNamesFitRule recordNamesFit;
    /** Checks "在院" and shows the in-hospital list. */
    std::function<void()> showInHospitalPatients;
    /** useWesternAdmissionFormat: read at every registration, kept when 修改 cannot be read. */
    bool *useWesternAdmissionFormat = nullptr;
};

/** The admission record's file name in 病历库: <姓名><住院号>住院病历.ewd. */
QString AdmissionRecordFileName(const QString &name, int inpatientNumber);

/** A registration stored, but its admission record not written: says the record was not created, and why. */
QString AdmissionRecordNotCreatedMessage(const QString &runDirectory, const QString &recordName,
                                         const QString &error);

/** A patient name that can be part of a record file name: no path separator, no NUL, not "." or "..". */
bool IsRecordFileNamePart(const QString &name);

/**
 * The registration window "病史采集": the new inpatient's general data, checked and stored as one
 * row of `在院病人`, and the patient's admission record. Registration is all-or-nothing: the number
 * must be new in all three patient tables, the name and number must not name another patient's
 * record files (RecordNameTaken), every field valid (住院号 a whole number above 0, 年龄 and 床号
 * whole numbers not below 0, a name that can name a file; the message names the field) and the
 * doctor one the doctor filter lists (attendingdoctors.h). The admission record is written first
 * and the row then in one transaction, under the journal of patientjournal.h, so that row and
 * record are stored together or neither, a kill included; an admission record that cannot be
 * written does not keep the patient from being registered, and the message says it was not
 * created. The window stays open until a registration succeeds.
 */
class PatientRegisterWindow : public QDialog {
    Q_OBJECT
public:
    PatientRegisterWindow(ProgramValues &values, PatientRegisterHooks hooks, QWidget *parent = nullptr);

    void OnPatientRegisterCreated();
    void OnPatientRegisterOk();

private:
    QString DatabasePassword() const;

    ProgramValues &m_values;
    PatientRegisterHooks m_hooks;
    DbConnection m_connection; // 数据库连接
    RecordSet m_recordSet;     // 记录集

    PatientFieldsForm m_form;
};

} // namespace corvalen
