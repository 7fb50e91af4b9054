/*
 * Writes the current patient into a loaded record or user template, rereads one in-hospital
 * patient row and builds user-template paths. FillPatientHeader writes the Tab4 cells and the
 * PatientNameLine text into Tab5 and clears the modified flag. When TakesContinuationHeader
 * accepts the key, it then sets the DepartmentContinuationHeader text as page header 0.
 * RereadInHospitalPatient replaces the caller's patient only with a fully read row.
 * UserTemplateFileName returns either a path or a message.
 */
#include "recordlibrary.h"

#include "datetext.h"
#include "documentcomponent.h"
#include "recordfiles.h"

#include <QDir>

namespace corvalen {

QString PatientNameLine(NameLineForm form, const PatientInfo &patient)
{
    const QString bed = QString::number(patient.bedNumber);
    const QString number = QString::number(patient.inpatientNumber);
    // The two forms differ only in the leading space and the lengths of the blank runs. The
    // department text is the fixed 骨伤康复科 for every patient.
    if (form == NameLineForm::RecordLibrary)
        return QStringLiteral(" 姓名：") + patient.patientName
               + QStringLiteral("           科室：骨伤康复科                床号：") + bed
               + QStringLiteral("    住院号：") + number;
    return QStringLiteral("姓名：") + patient.patientName
           + QStringLiteral("             科室：骨伤康复科              床号：") + bed
           + QStringLiteral("  住院号：") + number;
}

QString DepartmentContinuationHeader(const QString &hospitalName, const PatientInfo &patient)
{
    // The header is 32 spaces, the hospital name and 病历续页, a CRLF break, then a name line whose
    // blanks match neither PatientNameLine form.
    return QString(32, QLatin1Char(' ')) + hospitalName + QStringLiteral("病历续页\r\n")
           + QStringLiteral(" 姓名：") + patient.patientName
           + QStringLiteral("         科室：骨伤康复科               床号：")
           + QString::number(patient.bedNumber) + QStringLiteral("    住院号：")
           + QString::number(patient.inpatientNumber);
}

bool TakesContinuationHeader(const QString &recordKey)
{
    // These two keys match only exactly: 病程记录2 gets no continuation header.
    for (const char16_t *base : {u"病程记录", u"出院记录"}) {
        if (recordKey == QStringView(base))
            return true;
    }
    // These three also accept numbered copies, so 术后病程2 and 死亡病例讨论3 take the header.
    for (const char16_t *base : {u"术后病程", u"急危重病例讨论", u"死亡病例讨论"}) {
        const QStringView b(base);
        if (recordKey == b || (recordKey.startsWith(b) && IsCopyNumber(QStringView(recordKey).mid(b.size()))))
            return true;
    }
    return false;
}

void FillPatientHeader(doc::DocumentComponent &component, const ProgramValues &values,
                       NameLineForm form, const QString &recordKey)
{
    const PatientInfo &patient = values.currentPatient;
    const QString admitted = DateHourText(patient.admissionDateTime);
    // Cells given empty text are set to empty, so what a library record or template held there is
    // not carried over. The admission date-hour goes to both (4,5) and (5,5).
    const struct {
        int row;
        int column;
        QString text;
    } cells[] = {
        {1, 2, patient.patientName},
        {1, 5, {}},
        {2, 3, patient.patientSex},
        {2, 5, patient.patientAddress},
        {3, 2, QString::number(patient.patientAge) + QStringLiteral("岁")},
        {3, 5, {}},
        {4, 2, {}},
        {4, 5, admitted},
        {5, 2, {}},
        {5, 5, admitted},
        {6, 5, {}},
        {6, 2, {}},
        {7, 5, {}},
        {7, 3, {}},
    };
    doc::DocumentObject *document = component.DocGetDocumentObject();
    const QString tab4 = QStringLiteral("Tab4");
    for (const auto &cell : cells)
        document->DocSetTableCellText(tab4, cell.row, cell.column, cell.text);
    document->DocSetTableCellText(QStringLiteral("Tab5"), 1, 1, PatientNameLine(form, patient));
    // The flag is cleared after the table writes, so those writes do not by themselves leave the
    // document marked changed.
    component.DocSetModified(false);
    if (TakesContinuationHeader(recordKey))
        component.DocGetPageLayoutObject()->DocSetHeaderText(
            DepartmentContinuationHeader(values.hospitalName, patient), 0);
}

bool RereadInHospitalPatient(DbConnection &connection, RecordSet &set, const QString &libraryPath,
                             const QString &password, const QString &numberText,
                             PatientInfo &patient)
{
    // Each Db call reports success as 1. A failed connection returns before the record set is
    // touched or closed.
    if (DbConnectAccess(connection, libraryPath, password) != 1)
        return false;
    // The filter is cleared before the table is opened, so an earlier filter on this set cannot
    // hide the row.
    DbSetFilter(set, QString());
    DbSetConnection(set, connection);
    bool found = false;
    // An empty number text skips the search; the set is still closed below, and the result is
    // false.
    if (DbOpenTable(set, QStringLiteral("在院病人")) == 1 && !numberText.isEmpty()
        && DbFind(set, Criterion::equals(QStringLiteral("住院号"), numberText)) == 1) {
        // A fresh buffer taken only when every field could be read: the row whole or not at all.
        PatientInfo row;
        found = DbReadText(set, QStringLiteral("姓名"), row.patientName) == 1
                && DbReadText(set, QStringLiteral("性别"), row.patientSex) == 1
                && DbReadInt(set, QStringLiteral("住院号"), row.inpatientNumber) == 1
                && DbReadInt(set, QStringLiteral("年龄"), row.patientAge) == 1
                && DbReadText(set, QStringLiteral("住址"), row.patientAddress) == 1
                && DbReadText(set, QStringLiteral("诊断"), row.patientDiagnosis) == 1
                && DbReadDateTime(set, QStringLiteral("入院日期"), row.admissionDateTime) == 1
                && DbReadInt(set, QStringLiteral("床号"), row.bedNumber) == 1;
        if (found) {
            // 主管医生 and the admission date text are not read from the row, so the caller's values
            // are carried into the new one.
            row.attendingDoctor = patient.attendingDoctor;
            row.admissionDateText = patient.admissionDateText;
            patient = row;
        }
    }
    DbCloseRecordSet(set);
    return found;
}

UserTemplateName UserTemplateFileName(const QString &runDirectory, const QString &patientName,
                                      const QString &diagnosis, const QString &tabCaption)
{
    // The diagnosis is checked on its own so that the doctor gets a message about the diagnosis:
    // "腰椎/颈椎" is refused with the first message. The same characters in the name or caption get
    // the second.
    const bool badDiagnosis = diagnosis == QLatin1String(".") || diagnosis == QLatin1String("..")
                              || diagnosis.contains(QLatin1Char('/'))
                              || diagnosis.contains(QLatin1Char('\\'))
                              || diagnosis.contains(QChar(0));
    if (badDiagnosis)
        return {{}, QStringLiteral("诊断中不能含有“/”“\\”等不能用于文件名的字符，也不能只是“.”或“..”，模板未保存。")};
    const QString fileName = patientName + diagnosis + tabCaption + QStringLiteral(".ewd");
    if (!IsPlainFileName(fileName))
        return {{}, QStringLiteral("病人姓名或病历名称含有不能用于文件名的字符，模板未保存。")};
    // The template goes to 病历模板 under the run directory: 张三, 腰痛 and 病程记录 give 病历模板/张三腰痛病程记录.ewd.
    return {QDir(QDir(runDirectory).filePath(QStringLiteral("病历模板"))).filePath(fileName), {}};
}

} // namespace corvalen
