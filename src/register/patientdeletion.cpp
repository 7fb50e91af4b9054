#include "patientdeletion.h"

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

QStringList DeletePatientRecordFiles(const RecordFileRule &rule, const QString &runDirectory,
                                     const QString &name, int inpatientNumber)
{
    QStringList kept;
    for (const char16_t *key : kDeletedRecordKeys) {
        const QString path = rule(runDirectory, name, inpatientNumber, QString::fromUtf16(key));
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
        if (prompter)
            prompter->message(context.parent, text);
    };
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
    if (!selected.shownState || selected.numberText.isEmpty()
        || DbOpenTable(set, PatientTableName(*selected.shownState)) != 1
        || DbFind(set, Criterion::equals(QStringLiteral("住院号"), selected.numberText)) != 1) {
        DbCloseRecordSet(set);
        tell(QStringLiteral("在病人列表中找不到所选病人，病人未删除。\r\n请重新选择病人。"));
        return;
    }
    PatientInfo &patient = values.currentPatient;
    // A fresh name: a field that cannot be read must not name another patient's files.
    QString name;
    int number = 0;
    DbReadText(set, QStringLiteral("姓名"), name);
    DbReadInt(set, QStringLiteral("住院号"), number);
    patient.patientName = name;
    patient.inpatientNumber = number;
    DbReadInt(set, QStringLiteral("年龄"), patient.patientAge);
    DbReadText(set, QStringLiteral("住址"), patient.patientAddress);
    DbReadText(set, QStringLiteral("诊断"), patient.patientDiagnosis);
    DbReadText(set, QStringLiteral("性别"), patient.patientSex);
    DbReadDateTime(set, QStringLiteral("入院日期"), patient.admissionDateTime);
    DbReadInt(set, QStringLiteral("床号"), patient.bedNumber);
    if (hooks.setNameBox)
        hooks.setNameBox(name);

    const Prompter::Answer answer =
        prompter ? prompter->message(context.parent, DeletionQuestion(name), {},
                                     Prompter::Icon::Information, Prompter::Buttons::OkCancel)
                 : Prompter::Answer::Cancel;
    if (answer != Prompter::Answer::Ok) {
        DbCloseRecordSet(set);
        return;
    }

    // The row goes first: documents are only removed once nothing lists the patient any more.
    const bool deleted = DbDeleteCurrent(set) == 1;
    DbCloseRecordSet(set);
    if (!deleted) {
        tell(QStringLiteral("病人删除失败"));
        return;
    }
    const QStringList kept = DeletePatientRecordFiles(hooks.recordFileName, values.runDirectory, name, number);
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
    if (hooks.closePatientAndRefresh)
        hooks.closePatientAndRefresh();
}

} // namespace corvalen
