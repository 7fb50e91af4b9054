#pragma once

#include "database.h"
#include "mainwindowparts.h"
#include "patientlist.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QRadioButton;
class QTreeView;

namespace corvalen {

class PatientRecordView;

/**
 * The patient list panel: the doctor filter (`选择框1`, `组合框1`), the state radios, the list
 * `病人列表框` with its caption and count, and the list commands (show by state, sort, list
 * variants). It holds what the shown list was made with, and its own record set, which stays open
 * on the listed table until the next list command; no other command reads it. A pick in the list
 * opens the patient in the record view, once the document session lets the shown record go.
 */
class PatientListPanel : public QObject {
    Q_OBJECT
public:
    PatientListPanel(const MainWindowParts &parts, PatientRecordView &view, QObject *parent = nullptr);

    void OnShowInHospitalPatients();
    void OnShowPendingPatients();
    void OnShowDischargedPatients();
    /** Shows the list of the state whose radio is on again; nothing when none is. */
    void RefreshShownList();
    void OnMenuSortByInpatientNumber();
    void OnMenuSortBySex();
    void OnMenuSortByAge();
    void OnMenuSortByDiagnosis();
    void ListPatientsByName();
    void ListPatientsByDiagnosis();
    /** Fills `组合框1` from table `用户`; the failure message of the read, empty when it read. */
    QString FillDoctorComboBox();
    void OnDoctorSelected();
    void OnWholeDepartmentToggled();

    /** The state of the checked radio, if any; the radios are tested in 在院, 出院, 待结 order. */
    std::optional<PatientState> CheckedState() const;
    /** Empties the list, leaving no row current. */
    void ClearList();
    /** Shows `text` as the list's count. */
    void ShowCount(const QString &text);
    /** Shows or hides the panel's controls as the frame's layout asks. */
    void setShown(bool shown);
    /** Remembers the controls as they stand as those the shown list was made with. */
    void RememberListControls();

    PatientListModel *model() const { return m_model; }
    QTreeView *tree() const { return m_tree; }
    QComboBox *doctorCombo() const { return m_doctorCombo; }
    QCheckBox *wholeDepartment() const { return m_wholeDepartment; }
    QRadioButton *dischargedRadio() const { return m_dischargedRadio; }
    QLabel *listCaption() const { return m_listCaption; }
    QLabel *countLabel() const { return m_countLabel; }
    std::array<QRadioButton *, 3> radios() const { return {m_inHospitalRadio, m_pendingRadio, m_dischargedRadio}; }

private:
    void ShowPatients(PatientState state);
    void OnShowPatients(PatientState state);
    void SortPatients(const QString &order);
    void ListPatients(ListText text);
    /** Tells the user when the list's connection failed since it connected; true when it did. */
    bool TellDatabaseFailure();
    bool OpenCheckedStateTable(const QString &order);
    void UncheckStateRadios();
    /** The shown record may be left for a list command; else the list controls are put back. */
    bool MayLeaveForList();
    /** A list command that empties the list and closes the shown patient. */
    void CloseListAndPatient();
    void OnRowPicked(const QModelIndex &previous);
    /** After 取消 the list shows the row of the shown record again, once the view has settled. */
    void RestoreRow(const QModelIndex &previous);
    void SetListControls(std::optional<PatientState> state, bool wholeDepartment, const QString &doctor);

    MainWindowParts m_parts;
    ProgramValues &m_values;
    PatientRecordView &m_view;
    DbConnection m_connection;
    RecordSet m_recordSet;

    QCheckBox *m_wholeDepartment = nullptr;     // 选择框1
    QComboBox *m_doctorCombo = nullptr;         // 组合框1
    QRadioButton *m_inHospitalRadio = nullptr;  // 单选框1
    QRadioButton *m_dischargedRadio = nullptr;  // 单选框2
    QRadioButton *m_pendingRadio = nullptr;     // 单选框3
    QLabel *m_listCaption = nullptr;            // 透明标签1
    QLabel *m_countLabel = nullptr;             // 透明标签2
    QTreeView *m_tree = nullptr;                // 病人列表框
    PatientListModel *m_model = nullptr;
    bool m_filling = false;
    bool m_restoring = false; // a refused pick is being put back

    // What the shown list was made with, put back when a list command is cancelled.
    std::optional<PatientState> m_listedState;
    bool m_listedWholeDepartment = false;
    QString m_listedDoctor;
};

} // namespace corvalen
