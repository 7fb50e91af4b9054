#include "recordfiles.h"

#include "programvalues.h"

#include <QDir>
#include <QFileInfo>

namespace corvalen {

bool IsPlainFileName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return false;
    for (const QChar c : fileName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    }
    return true;
}

namespace {

QString FileInFolder(const QString &runDirectory, const QString &folder, const QString &fileName)
{
    if (!IsPlainFileName(fileName))
        return {};
    return QDir(QDir(runDirectory).filePath(folder)).filePath(fileName);
}

} // namespace

QString RecordFileName(const QString &runDirectory, const QString &patientName, int inpatientNumber,
                       const QString &key)
{
    return FileInFolder(runDirectory, QStringLiteral("病历库"),
                        patientName + QString::number(inpatientNumber) + key + QStringLiteral(".ewd"));
}

QString RecordFileName(const ProgramValues &values, const QString &key)
{
    return RecordFileName(values.runDirectory, values.currentPatient.patientName,
                          values.currentPatient.inpatientNumber, key);
}

QString SampleCaseFileName(const QString &runDirectory, const QString &patientName,
                           int inpatientNumber, const QString &caption)
{
    return FileInFolder(runDirectory, QStringLiteral("模板库"),
                        patientName + QString::number(inpatientNumber) + caption
                            + QStringLiteral(".ewd"));
}

QString FormatTemplateFileName(const QString &runDirectory, const QString &stem)
{
    return FileInFolder(runDirectory, QStringLiteral("格式模板"), stem + QStringLiteral(".ewd"));
}

bool RecordFileExists(const QString &runDirectory, const QString &patientName, int inpatientNumber,
                      const QString &key)
{
    const QString path = RecordFileName(runDirectory, patientName, inpatientNumber, key);
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString NextRecordKey(const QString &runDirectory, const QString &patientName, int inpatientNumber,
                      const QString &base)
{
    if (!RecordFileExists(runDirectory, patientName, inpatientNumber, base))
        return base;
    for (int n = 2;; ++n) {
        const QString key = base + QString::number(n);
        if (!RecordFileExists(runDirectory, patientName, inpatientNumber, key))
            return key;
    }
}

QString NextRecordKey(const ProgramValues &values, const QString &base)
{
    return NextRecordKey(values.runDirectory, values.currentPatient.patientName,
                         values.currentPatient.inpatientNumber, base);
}

} // namespace corvalen
