#pragma once

#include "database.h"
#include "patientedit.h"
#include "patientfieldsform.h"
#include "programvalues.h"

#include <QDialog>

#include <functional>

namespace corvalen {

/** What the edit window needs of the main window; the wiring provides it. */
struct PatientEditHooks {
    /** The selected patient and the shown state, read when the window is created. */
    SelectedPatient selected;
    /** The record files' path rule. */
    RecordFileRule recordFileName;
    /** The keys of the patient's record files in the record library. */
    RecordKeysRule recordKeys;
    /** Whether the patient's record file names fit the file system. */
    RecordNamesFitRule recordNamesFit;
    /** Runs the list command of the state radio that is on (nothing when none is on). */
    std::function<void()> refreshShownList;
};

/**
 * The edit window "病史资料修改": the inputs of the registration window, loaded from the selected
 * patient's row. On creation the row is read into the current patient, whose name and number then
 * stay the old ones under which every press of "确定修改" looks for the row and the record files.
 * A press edits all or nothing (see EditPatient); the window closes after a complete edit and stays
 * open otherwise; the shown list is read again in every case.
 */
class PatientEditWindow : public QDialog {
    Q_OBJECT
public:
    PatientEditWindow(ProgramValues &values, PatientEditHooks hooks, QWidget *parent = nullptr);

    void OnPatientEditCreated();
    void OnPatientEditOk();

private:
    QString DatabasePassword() const;
    QString LibraryPath() const;

    ProgramValues &m_values;
    PatientEditHooks m_hooks;
    DbConnection m_connection; // 数据库连接
    RecordSet m_recordSet;     // 记录集

    PatientFieldsForm m_form;
};

} // namespace corvalen
