/*
 * Moves a patient's row between the three state tables. MoveSource chooses the table a move reads
 * from, given the target and the shown list. MovePatientRow looks the row up by number, refuses
 * when the target already has that number, then writes the copy and deletes the original in one
 * transaction. MoveSelectedPatient checks the command may run, connects to 库.mdb, reports the
 * MoveResult through the prompter and then refreshes the shown list. The texts table gives each
 * target its success and refusal messages.
 */
#include "statemoves.h"

#include "patientselection.h"
#include "prompter.h"
#include "settings.h"

#include <QDir>

namespace corvalen {

PatientState MoveSource(PatientState target, std::optional<PatientState> shown)
{
    // A shown list that can be a source is used as the source; otherwise a fixed one is taken. For
    // example, a Discharged target with InHospital shown reads from InHospital, and with nothing
    // shown reads from PendingSettlement.
    switch (target) {
    case PatientState::PendingSettlement:
        return shown == PatientState::InHospital ? PatientState::InHospital : PatientState::Discharged;
    case PatientState::Discharged:
        return shown == PatientState::InHospital ? PatientState::InHospital
                                                 : PatientState::PendingSettlement;
    case PatientState::InHospital:
        return shown == PatientState::Discharged ? PatientState::Discharged
                                                 : PatientState::PendingSettlement;
    }
    // Reached only for a value outside the three enumerators.
    return PatientState::InHospital;
}

namespace {

/** What each move tells the doctor: the success, and the refusal when no patient is open. */
struct MoveTexts {
    PatientState target;
    const char16_t *success;
    const char16_t *refusal;
};

// One entry per target state; TextsOf scans the entries in order.
constexpr MoveTexts kMoveTexts[] = {
    {PatientState::PendingSettlement, u"病历待结账成功", u"操作错误，请选择在院病人！"},
    {PatientState::Discharged, u"病历出科成功", u"操作错误，请选择已待结病人！"},
    {PatientState::InHospital, u"病历返院成功", u"操作错误，请选择已出院病人！"},
};

const MoveTexts *TextsOf(PatientState target)
{
    for (const MoveTexts &texts : kMoveTexts) {
        if (texts.target == target)
            return &texts;
    }
    // An unlisted target gives null, and both message functions return an empty string for it.
    return nullptr;
}

} // namespace

QString MoveSuccessMessage(PatientState target)
{
    const MoveTexts *texts = TextsOf(target);
    return texts ? QString::fromUtf16(texts->success) : QString();
}

QString MoveRefusalMessage(PatientState target)
{
    const MoveTexts *texts = TextsOf(target);
    return texts ? QString::fromUtf16(texts->refusal) : QString();
}

MoveResult MovePatientRow(DbConnection &connection, RecordSet &set, PatientState source,
                          PatientState target, const QString &numberText, PatientInfo &patient)
{
    const auto byNumber = [](const QString &text) {
        return Criterion::equals(QStringLiteral("住院号"), text);
    };
    DbSetFilter(set, QString());
    DbSetConnection(set, connection);
    // An empty number gives NotFound without opening any table.
    if (numberText.isEmpty() || DbOpenTable(set, PatientTableName(source)) != 1
        || DbFind(set, byNumber(numberText)) != 1) {
        DbCloseRecordSet(set);
        return MoveResult::NotFound;
    }
    // The row is read into a fresh PatientInfo, and the set is closed before the target table is
    // opened.
    const PatientInfo row = ReadPatientRow(set);
    DbCloseRecordSet(set);

    // The lookups after this use the number as stored in the row, not the selected text.
    const QString number = QString::number(row.inpatientNumber);
    // Two rows of one number in a table would make the selection open the wrong one.
    if (DbOpenTable(set, PatientTableName(target)) == 1 && DbFind(set, byNumber(number)) == 1) {
        DbCloseRecordSet(set);
        return MoveResult::TargetTaken;
    }

    DbTransaction transaction(connection);
    PatientFields fields;
    fields.name = row.patientName;
    fields.doctor = row.attendingDoctor;
    fields.age = row.patientAge;
    fields.inpatientNumber = row.inpatientNumber;
    fields.address = row.patientAddress;
    fields.diagnosis = row.patientDiagnosis;
    fields.sex = row.patientSex;
    fields.admission = row.admissionDateTime;
    fields.bed = row.bedNumber;
    // The copy is written to the target first. The source row is deleted afterwards, and commit
    // runs only once both have succeeded.
    bool moved = transaction.isActive() && DbOpenTable(set, PatientTableName(target)) == 1
                 && DbAddNew(set) == 1 && WritePatientFields(set, fields) && DbUpdate(set) == 1;
    DbCloseRecordSet(set);
    moved = moved && DbOpenTable(set, PatientTableName(source)) == 1 && DbFind(set, byNumber(number)) == 1
            && DbDeleteCurrent(set) == 1 && transaction.commit();
    DbCloseRecordSet(set);
    if (!moved)
        return MoveResult::WriteFailed;

    // The current patient is updated only after a committed move; on any other result it is left
    // as it was.
    patient.patientName = row.patientName;
    patient.attendingDoctor = row.attendingDoctor;
    patient.patientSex = row.patientSex;
    patient.inpatientNumber = row.inpatientNumber;
    patient.patientAge = row.patientAge;
    patient.patientAddress = row.patientAddress;
    patient.patientDiagnosis = row.patientDiagnosis;
    patient.admissionDateTime = row.admissionDateTime;
    patient.bedNumber = row.bedNumber;
    return MoveResult::Moved;
}

void MoveSelectedPatient(PatientCommandContext &context, DbConnection &connection, RecordSet &set,
                         PatientState target)
{
    Prompter *prompter = context.values.prompter;
    const auto tell = [&](const QString &text) {
        if (prompter)
            prompter->message(context.parent, text);
    };
    const std::optional<PatientState> shown = context.selected.shownState;
    // Refused with no open patient, or when the target's own list is shown, for example Discharged
    // while the discharged list is shown.
    if (!context.patientOpen || shown == target) {
        tell(MoveRefusalMessage(target));
    } else {
        const QString password =
            context.values.settings ? context.values.settings->databasePassword : QString();
        const QString library = QDir(context.values.runDirectory).filePath(QStringLiteral("库.mdb"));
        if (DbConnectAccess(connection, library, password) != 1) {
            tell(QStringLiteral("数据库无法打开，病人未移动。"));
        } else {
            switch (MovePatientRow(connection, set, MoveSource(target, shown), target,
                                   context.selected.numberText, context.values.currentPatient)) {
            case MoveResult::Moved:
                tell(MoveSuccessMessage(target));
                break;
            case MoveResult::NotFound:
                tell(QStringLiteral("在病人列表中找不到所选病人，病人未移动。\r\n请重新选择病人。"));
                break;
            case MoveResult::TargetTaken:
                tell(QStringLiteral("目标列表中已有住院号相同的病人，病人未移动。"));
                break;
            case MoveResult::WriteFailed:
                tell(QStringLiteral("病人资料无法写入，病人未移动。"));
                break;
            }
        }
    }
    // Runs after refusals and failures too, so the shown list is read again in every case.
    if (context.refreshShownList)
        context.refreshShownList();
}

} // namespace corvalen
