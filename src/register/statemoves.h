#pragma once

#include "database.h"
#include "patientedit.h"
#include "patientlist.h"
#include "programvalues.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace corvalen {

/**
 * The state moves "待结", "出科" and "返院": the selected patient's row goes from the table of the
 * shown state into the target state's table. The move is one transaction: the row is written into
 * the target table and deleted from the source, or neither, so it is in exactly one table
 * afterwards whatever fails. The nine stored values are copied as they are; 日期部分 and 月部分 are
 * computed again from 入院日期. Record files stay where they are: their names hold no state.
 */

/** What the patient commands of the "病历" menu read from and do to the main window. */
struct PatientCommandContext {
    ProgramValues &values;
    QWidget *parent = nullptr;
    SelectedPatient selected;
    bool patientOpen = false;                   // 办公组件1 visible
    std::function<void()> refreshShownList;     // the list command of the radio that is on
};

/** The table a move into `target` takes the row from, with `shown` the state whose list is shown. */
PatientState MoveSource(PatientState target, std::optional<PatientState> shown);
/** "病历待结账成功", "病历出科成功", "病历返院成功". */
QString MoveSuccessMessage(PatientState target);
/** "操作错误，请选择在院病人！" and the others: the command's refusal. */
QString MoveRefusalMessage(PatientState target);

enum class MoveResult { Moved, NotFound, TargetTaken, WriteFailed };

/**
 * Moves the row of `numberText` from `source` to `target` in one transaction; on success `patient`
 * holds the row's values. `connection` is connected to 库.mdb by the caller.
 */
MoveResult MovePatientRow(DbConnection &connection, RecordSet &set, PatientState source,
                          PatientState target, const QString &numberText, PatientInfo &patient);

/**
 * MoveSelectedPatient: refuses without an open patient or while the target's own list is shown,
 * moves the row, tells the doctor the outcome and reads the shown list again in every case.
 */
void MoveSelectedPatient(PatientCommandContext &context, DbConnection &connection, RecordSet &set,
                         PatientState target);

} // namespace corvalen
