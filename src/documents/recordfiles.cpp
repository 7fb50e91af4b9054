/*
 * Builds the paths of record, sample-case and format-template files under the run directory, each
 * through FileInFolder, so a name that fails IsPlainFileName yields the empty text instead of a
 * path. RecordFileExists and NextRecordKey probe names built that way. PatientRecordKeys instead
 * lists the 病历库 folder and keeps the middle part of each matching name that IsPatientRecordKey
 * accepts. RecordFileNamesFit measures, in encoded bytes, the longest name a patient's records
 * could take against the folder's limit on one name.
 */
#include "recordfiles.h"

#include "programvalues.h"
#include "recordtypes.h"
#include "recoverycopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace corvalen {

// Both '/' and '\\' are refused on every platform, so "a\\b" is never plain even where the
// backslash is not a separator.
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

// The folder is joined to runDirectory and the name to that folder; nothing here checks that
// either exists.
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
    // There is no separator between name, number and key: 张三 with number 12 and key 病程记录 gives
    // 病历库/张三12病程记录.ewd.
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
    // A refused name gives an empty path, which counts as missing instead of being probed.
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString NextRecordKey(const QString &runDirectory, const QString &patientName, int inpatientNumber,
                      const QString &base)
{
    // A refused name also counts as missing, so base comes back at once. A base whose file is
    // missing is returned bare, never as base1.
    if (!RecordFileExists(runDirectory, patientName, inpatientNumber, base))
        return base;
    // There is no upper bound; the loop stops at the first missing number, so with base and base2
    // present it returns base3 even when base4 exists.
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

bool IsCopyNumber(QStringView text)
{
    // "2" and "15" pass; "", "1", "02" and "+3" fail. A run of digits too long for int makes toInt
    // fail and is refused.
    if (text.isEmpty() || text.front() == u'0')
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 2;
}

bool IsPatientRecordKey(QStringView key)
{
    static constexpr QStringView kOlderDiscussion = u"病历讨论";
    // The older discussion key is matched before the catalogue, bare or with a copy number from 2
    // up.
    if (key == kOlderDiscussion || (key.startsWith(kOlderDiscussion)
                                    && IsCopyNumber(key.mid(kOlderDiscussion.size()))))
        return true;
    for (const RecordTypeInfo &type : RecordTypes()) {
        if (key == type.key)
            return true;
        // Only numbered types take a copy suffix; for any other type, the key followed by digits
        // is no record key.
        if (type.copies == Copies::Numbered && key.startsWith(type.key)
            && IsCopyNumber(key.mid(type.key.size())))
            return true;
    }
    return false;
}

QStringList PatientRecordKeys(const QString &runDirectory, const QString &patientName,
                              int inpatientNumber)
{
    const QString prefix = patientName + QString::number(inpatientNumber);
    const QString suffix = QStringLiteral(".ewd");
    // A prefix that cannot be part of a plain file name returns no keys, without listing the
    // folder.
    if (!IsPlainFileName(prefix + suffix))
        return {};
    QStringList keys;
    // Listed rather than probed, so that a copy after a missing number is found too. Names are
    // compared as text: a patient's name is never read as a wildcard pattern.
    const QStringList files =
        QDir(QDir(runDirectory).filePath(QStringLiteral("病历库"))).entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        // The size test drops <姓名><住院号>.ewd itself, which has an empty key.
        if (!file.startsWith(prefix) || !file.endsWith(suffix) || file.size() <= prefix.size() + suffix.size())
            continue;
        const QStringView key = QStringView(file).mid(prefix.size(), file.size() - prefix.size() - suffix.size());
        // The prefix alone can match another patient's files: seen from 张三 with number 1, the file
        // 张三12病程记录.ewd leaves the key 2病程记录, which is kept only if it passes this test. The order
        // of QDir::Name is kept.
        if (IsPatientRecordKey(key))
            keys << key.toString();
    }
    return keys;
}

bool RecordFileNamesFit(const QString &runDirectory, const QString &patientName, int inpatientNumber)
{
    // The folder's own limit where it can be asked, else the common one of Linux file systems.
    const QByteArray folder = QFile::encodeName(QDir(runDirectory).filePath(QStringLiteral("病历库")));
    // pathconf returns -1 when it cannot answer, for instance for a missing folder, and the limit
    // then falls back to 255.
    long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = 255;
    // The atomic save writes <name>.XXXXXX beside the file before renaming it; the recovery copy
    // at the end of a session is <name>.恢复, written the same way.
    constexpr int kTemporarySuffix = 7;
    const qsizetype recoverySuffix = QFile::encodeName(kRecoveryCopySuffix.toString()).size();
    // Three digits are the longest copy number counted, and only numbered types get them.
    constexpr QStringView kLongestCopyNumber = u"999";
    qsizetype longestKey = 0;
    for (const RecordTypeInfo &type : RecordTypes()) {
        QString key = type.key.toString();
        if (type.copies == Copies::Numbered)
            key += kLongestCopyNumber;
        longestKey = std::max(longestKey, QFile::encodeName(key).size());
    }
    // Every part is counted in QFile::encodeName bytes, because the limit counts bytes, so a
    // Chinese name counts by its encoded length. With a limit of 255, the prefix, the longest key,
    // 4 for ".ewd", the recovery suffix and 7 must sum to 255 or less.
    const qsizetype longest = QFile::encodeName(patientName + QString::number(inpatientNumber)).size()
                              + longestKey + QFile::encodeName(QStringLiteral(".ewd")).size() + recoverySuffix
                              + kTemporarySuffix;
    return longest <= limit;
}

} // namespace corvalen
