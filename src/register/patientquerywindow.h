#pragma once

#include "database.h"
#include "patientlist.h"
#include "patientquery.h"
#include "programvalues.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace corvalen {

/** What the query window needs of the main window; the wiring provides it. */
struct PatientQueryHooks {
    /** The state radio that is on, read when a button is pressed. */
    std::function<std::optional<PatientState>()> shownState;
    /** Empties the main window's list (its selection with it) before a search. */
    std::function<void()> clearPatientList;
    /** The main window's list, filled from the result. */
    PatientListModel *listModel = nullptr;
    QueryResultView view;
};

/**
 * The query window "查询窗口": five rows of caption, input and button "确定". A button searches its
 * field of the shown state's table for the input's value exactly (no wildcard, no part of a text),
 * closes the window, lists the result in the main window and shows its summary. When 库.mdb cannot
 * be opened the list stays empty and the window stays open.
 */
class PatientQueryWindow : public QDialog {
    Q_OBJECT
public:
    PatientQueryWindow(ProgramValues &values, PatientQueryHooks hooks, QWidget *parent = nullptr);

    void OnQueryByName();
    void OnQueryByInpatientNumber();
    void OnQueryByAdmissionDate();
    void OnQueryByAdmissionMonth();
    void OnQueryByDiagnosis();

private:
    void Search(const Criterion &criterion);

    ProgramValues &m_values;
    PatientQueryHooks m_hooks;
    DbConnection m_connection; // 数据库连接
    RecordSet m_recordSet;     // 记录集

    QLineEdit *m_name = nullptr;       // 编辑框1
    QLineEdit *m_number = nullptr;     // 编辑框2
    QDateEdit *m_date = nullptr;       // 日期框1
    QComboBox *m_month = nullptr;      // 组合框2
    QComboBox *m_diagnosis = nullptr;  // 组合框1
};

} // namespace corvalen
