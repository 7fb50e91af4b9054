/*
 * Turns a search field and value into an equality criterion on the matching column, words how many
 * patients matched, and reports a query's result to the main window. A date search compares the
 * date's DatePartText, taken at midnight, against 日期部分. Listing reuses FillPatientList with names,
 * and ShowQueryResultSummary calls only the callbacks the view has set.
 */
#include "patientquery.h"

#include "datetext.h"

namespace corvalen {

QString QueryFieldName(PatientQueryField field)
{
    switch (field) {
    case PatientQueryField::Name:
        return QStringLiteral("姓名");
    case PatientQueryField::InpatientNumber:
        return QStringLiteral("住院号");
    case PatientQueryField::AdmissionDate:
        return QStringLiteral("日期部分");
    case PatientQueryField::AdmissionMonth:
        return QStringLiteral("月部分");
    case PatientQueryField::Diagnosis:
        return QStringLiteral("诊断");
    }
    return {};
}

Criterion QueryCriterion(PatientQueryField field, const QString &text)
{
    return Criterion::equals(QueryFieldName(field), text);
}

Criterion QueryDateCriterion(const QDate &date)
{
    // The date is taken at midnight, so only its day part feeds DatePartText.
    return QueryCriterion(PatientQueryField::AdmissionDate, DatePartText(QDateTime(date, QTime(0, 0))));
}

QString PatientStateWord(PatientState state)
{
    switch (state) {
    case PatientState::InHospital:
        return QStringLiteral("在院");
    case PatientState::Discharged:
        return QStringLiteral("出院");
    case PatientState::PendingSettlement:
        return QStringLiteral("待结");
    }
    return {};
}

QString QueryCountText(PatientState state, int count)
{
    // Example: Discharged with 2 gives "出院符合2人".
    return PatientStateWord(state) + QStringLiteral("符合") + QString::number(count) + QStringLiteral("人");
}

void FillPatientListFromQuery(RecordSet &set, DbConnection &connection, PatientListModel &model)
{
    // The success flag is dropped; after a failed read the model is left empty by FillPatientList.
    FillPatientList(set, connection, model, ListText::Name);
}

void ShowQueryResultSummary(const QueryResultView &view, PatientState state, int count)
{
    // Either callback may be unset and is then skipped; the count is shown before the read-only
    // view begins.
    if (view.showCount)
        view.showCount(QueryCountText(state, count));
    if (view.enterReadOnlyView)
        view.enterReadOnlyView();
}

} // namespace corvalen
