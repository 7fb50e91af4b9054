/*
 * Looks up a prescription by name in the library database, asks whether to insert it, and inserts
 * the composed text at the caret of the shown document. ReadPrescription fills a Prescription and
 * PrescriptionInsertText builds the text. OnPrescriptionSelected ties them to the prescription
 * combo, which shows its caption again once the read succeeds.
 */
#include "prescriptions.h"

#include "database.h"
#include "documentcomponent.h"
#include "prompter.h"

#include <QComboBox>

namespace corvalen {

QString PrescriptionQuestion(const QString &name)
{
    return QStringLiteral("确定将") + name + QStringLiteral("插入到病历中。");
}

QString PrescriptionInsertText(const Prescription &prescription)
{
    const QString body = prescription.composition + QChar(13) + QStringLiteral("    ")
                         + prescription.usage;
    // Example: a usage equal to kStandardUsageText gives "composition\r    usage", while any other
    // usage also gets "name  " in front.
    if (prescription.usage == kStandardUsageText)
        return body;
    return prescription.name + QStringLiteral("  ") + body;
}

bool ReadPrescription(const QString &libraryPath, const QString &password, const QString &name,
                      Prescription *prescription)
{
    *prescription = {};
    DbConnection connection;
    // Only a return of 1 counts as connected. Any other value makes the whole selection do
    // nothing.
    if (DbConnectAccess(connection, libraryPath, password) != 1)
        return false;
    RecordSet set;
    DbSetFilter(set, QString());
    DbSetConnection(set, connection);
    DbOpenTable(set, QStringLiteral("其他药物"));
    // Unless this filter call returns 1, the prescription keeps the empty values set above and
    // true is still returned.
    if (DbSetFilter(set, Criterion::equals(QStringLiteral("方名"), name)) == 1) {
        // Reads of a filter that let no row through leave the texts empty.
        DbReadText(set, QStringLiteral("方名"), prescription->name);
        DbReadText(set, QStringLiteral("用法"), prescription->usage);
        DbReadText(set, QStringLiteral("组成"), prescription->composition);
        DbCloseRecordSet(set);
    }
    return true;
}

void OnPrescriptionSelected(const PrescriptionContext &context, const QString &chosenName)
{
    Prescription prescription;
    if (!ReadPrescription(context.libraryPath, context.password, chosenName, &prescription))
        return;
    const Prompter::Answer answer =
        context.prompter->message(context.parent, PrescriptionQuestion(prescription.name),
                                  kPrescriptionQuestionTitle, Prompter::Icon::None,
                                  Prompter::Buttons::OkCancel);
    if (answer == Prompter::Answer::Ok)
        context.component->DocInsertText(PrescriptionInsertText(prescription));
    // The combo is reset whether the answer was OK or Cancel.
    if (context.combo) {
        context.combo->setCurrentIndex(-1);
        context.combo->setEditText(kPrescriptionComboCaption);
    }
}

} // namespace corvalen
