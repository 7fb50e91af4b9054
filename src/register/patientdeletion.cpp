/*
 * Deletes the patient selected in the list. DeleteSelectedRow finds the selected patient's row by
 * 住院号 in the shown state's table, copies it into the current patient, shows the name and asks for
 * confirmation. Under a PatientChangeLock it then settles earlier changes, writes a deletion
 * journal naming the record files, deletes the row, removes the files and drops the journal.
 * OnMenuDeletePatient calls it and then runs closePatientAndRefresh, when set, whatever the
 * outcome.
 */
#include "patientdeletion.h"

#include "patientjournal.h"
#include "patientselection.h"
#include "prompter.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvalen {

QString DeletionQuestion(const QString &name)
{
    return QStringLiteral("你确定要删除患者") + name
           + QStringLiteral("病历吗？\r\n\r\n注意：删除后病历不可恢复！");
}

// A null keys rule removes nothing and returns an empty list. Paths that are empty or name no file
// are skipped and not reported; only files whose removal failed are returned, by file name without
// directory.
QStringList DeletePatientRecordFiles(const RecordFileRule &rule, const RecordKeysRule &keys,
                                     const QString &runDirectory, const QString &name, int inpatientNumber)
{
    QStringList kept;
    if (!keys)
        return kept;
    for (const QString &key : keys(runDirectory, name, inpatientNumber)) {
        const QString path = rule(runDirectory, name, inpatientNumber, key);
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        if (!QFile::remove(path))
            kept << QFileInfo(path).fileName();
    }
    return kept;
}

namespace {

void DeleteSelectedRow(PatientCommandContext &context, const PatientDeletionHooks &hooks,
                       DbConnection &connection, RecordSet &set)
{
    ProgramValues &values = context.values;
    Prompter *prompter = values.prompter;
    const auto tell = [&](const QString &text) {
        // Without a prompter every message is dropped silently.
        if (prompter)
            prompter->message(context.parent, text);
    };
    // With no patient open nothing is asked or shown; the caller's refresh still runs.
    if (!context.patientOpen)
        return;
    const QString password = values.settings ? values.settings->databasePassword : QString();
    if (DbConnectAccess(connection, QDir(values.runDirectory).filePath(QStringLiteral("库.mdb")), password)
        != 1) {
        tell(QStringLiteral("数据库连接失败"));
        return;
    }
    DbSetFilter(set, QString());
    DbSetConnection(set, connection);
    const SelectedPatient &selected = context.selected;
    // A missing shown state, an empty number text, a table that will not open or a number not
    // found all end here, with the set closed.
    if (!selected.shownState || selected.numberText.isEmpty()
        || DbOpenTable(set, PatientTableName(*selected.shownState)) != 1
        || DbFind(set, Criterion::equals(QStringLiteral("住院号"), selected.numberText)) != 1) {
        DbCloseRecordSet(set);
        tell(QStringLiteral("在病人列表中找不到所选病人，病人未删除。\r\n请重新选择病人。"));
        return;
    }
    // A fresh buffer: a field that cannot be read must not name another patient's files.
    const PatientInfo read = ReadPatientRow(set);
    // Name and number for the question, the journal and the file removal come from the found row,
    // not from the list's selection.
    const QString name = read.patientName;
    const int number = read.inpatientNumber;
    PatientInfo &patient = values.currentPatient;
    patient.patientName = read.patientName;
    patient.inpatientNumber = read.inpatientNumber;
    patient.patientAge = read.patientAge;
    patient.patientAddress = read.patientAddress;
    patient.patientDiagnosis = read.patientDiagnosis;
    patient.patientSex = read.patientSex;
    patient.admissionDateTime = read.admissionDateTime;
    patient.bedNumber = read.bedNumber;
    if (hooks.setNameBox)
        hooks.setNameBox(name);

    // With no prompter the answer counts as Cancel, so nothing is deleted without a confirmation.
    const Prompter::Answer answer =
        prompter ? prompter->message(context.parent, DeletionQuestion(name), {},
                                     Prompter::Icon::Information, Prompter::Buttons::OkCancel)
                 : Prompter::Answer::Cancel;
    if (answer != Prompter::Answer::Ok) {
        DbCloseRecordSet(set);
        return;
    }

    // The row goes first: documents are only removed once nothing lists the patient any more. The
    // journal names them before, so that a kill between the two still takes them all.
    const PatientChangeLock lock(values.runDirectory);
    if (!lock.isLocked()) {
        DbCloseRecordSet(set);
        tell(lock.refusal());
        return;
    }
    if (const QString unsettled = SettleBeforeChange(values.runDirectory, password); !unsettled.isEmpty()) {
        DbCloseRecordSet(set);
        tell(unsettled);
        return;
    }
    PatientJournal journal;
    journal.kind = PatientJournal::Kind::Deletion;
    journal.oldName = name;
    journal.oldNumber = number;
    // The journal lists the file name of every path the rule gives for each key, whether or not
    // the file exists; empty paths are left out.
    if (hooks.recordKeys) {
        for (const QString &key : hooks.recordKeys(values.runDirectory, name, number)) {
            const QString path = hooks.recordFileName(values.runDirectory, name, number, key);
            if (!path.isEmpty())
                journal.removedFiles << QFileInfo(path).fileName();
        }
    }
    // A journal that cannot be written stops the deletion before the row is touched.
    if (QString error; !WritePatientJournal(values.runDirectory, journal, &error)) {
        DbCloseRecordSet(set);
        tell(error + QStringLiteral("\r\n病人未删除。"));
        return;
    }
    const bool deleted = DbDeleteCurrent(set) == 1;
    DbCloseRecordSet(set);
    if (!deleted) {
        // With the row still there nothing is left to finish, so the journal is dropped before the
        // failure is shown.
        RemovePatientJournal(values.runDirectory);
        const QString cause = DbFailureMessage(connection);
        tell(cause.isEmpty() ? QStringLiteral("病人删除失败") : QStringLiteral("病人删除失败\r\n") + cause);
        return;
    }
    const QStringList kept = DeletePatientRecordFiles(hooks.recordFileName, hooks.recordKeys, values.runDirectory,
                                                      name, number);
    // Files that would not go are named to the doctor; they hide nobody's records.
    RemovePatientJournal(values.runDirectory);
    if (kept.isEmpty())
        tell(QStringLiteral("病人删除成功"));
    else
        tell(QStringLiteral("病人删除成功，但以下病历文件未能删除：\r\n") + kept.join(QStringLiteral("\r\n")));
}

} // namespace

void OnMenuDeletePatient(PatientCommandContext &context, const PatientDeletionHooks &hooks,
                         DbConnection &connection, RecordSet &set)
{
    DeleteSelectedRow(context, hooks, connection, set);
    // The refresh runs after every outcome, including refusals and a cancelled question.
    if (hooks.closePatientAndRefresh)
        hooks.closePatientAndRefresh();
}

} // namespace corvalen
