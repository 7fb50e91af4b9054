#pragma once

#include "database.h"
#include "patientlist.h"

#include <QDate>
#include <QString>

#include <functional>

namespace corvalen {

/**
 * The patient query: one exact value searched in one field of the shown state's table, the value
 * bound as a parameter so that quotes and SQL-like text are searched for literally. The result
 * replaces the main window's list, the count label says how many matched, and the main window
 * goes into the read-only view until the in-hospital or pending list is shown again.
 */

/** The five searches, top to bottom. */
enum class PatientQueryField { Name, InpatientNumber, AdmissionDate, AdmissionMonth, Diagnosis };

/** The field a search compares: 姓名, 住院号, 日期部分, 月部分, 诊断. */
QString QueryFieldName(PatientQueryField field);
/** The criterion of a search; a date search compares the date's DatePartText. */
Criterion QueryCriterion(PatientQueryField field, const QString &text);
Criterion QueryDateCriterion(const QDate &date);

/** "在院", "出院", "待结": the state word of the count text. */
QString PatientStateWord(PatientState state);
/** The count text: the state word, "符合", N and "人" ("出院符合2人"). */
QString QueryCountText(PatientState state, int count);

/** FillPatientListFromQuery: the main window's list from the query's filtered record set. */
void FillPatientListFromQuery(RecordSet &set, DbConnection &connection, PatientListModel &model);

/** The main window's side of ShowQueryResultSummary. */
struct QueryResultView {
    std::function<void(const QString &countText)> showCount;   // 透明标签2, shown
    std::function<void()> enterReadOnlyView;                    // document area, tabs, toolbar
};

/** ShowQueryResultSummary: the count label, then the read-only view. */
void ShowQueryResultSummary(const QueryResultView &view, PatientState state, int count);

} // namespace corvalen
