#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace corvalen {

struct ProgramValues;

/**
 * Record files and format-template files. A record document lies in the folder `病历库` of the run
 * directory as <姓名><住院号><key>.ewd, with no separators; sample cases lie in `模板库` named with the
 * tab caption in place of the key; format templates in `格式模板` as <stem>.ewd. A name typed by a
 * user can never take such a path out of its folder: every builder here returns the empty text when
 * the file name would hold a path separator or NUL or be "." or "..", and callers then write,
 * delete and open nothing.
 */

/** True when `fileName` is one plain name inside a folder. */
bool IsPlainFileName(const QString &fileName);

QString RecordFileName(const QString &runDirectory, const QString &patientName, int inpatientNumber,
                       const QString &key);
/** The current patient's record file of `key`. */
QString RecordFileName(const ProgramValues &values, const QString &key);
QString SampleCaseFileName(const QString &runDirectory, const QString &patientName,
                           int inpatientNumber, const QString &caption);
QString FormatTemplateFileName(const QString &runDirectory, const QString &stem);

/** True when the record file of that patient and key exists (a refused name never exists). */
bool RecordFileExists(const QString &runDirectory, const QString &patientName, int inpatientNumber,
                      const QString &key);

/** The key for a new copy of a numbered type: `base` while its file is missing, else base2, base3, … */
QString NextRecordKey(const QString &runDirectory, const QString &patientName, int inpatientNumber,
                      const QString &base);
QString NextRecordKey(const ProgramValues &values, const QString &base);

/** A copy number as NextRecordKey writes it after the base key: 2 or more in decimal, no leading zero. */
bool IsCopyNumber(QStringView text);

/**
 * True when `key` names a record of a patient: a key of the record type catalogue, a numbered copy
 * (base key and copy number) of a numbered type, or one of the discussion keys 病历讨论, 病历讨论N
 * that older files carry.
 */
bool IsPatientRecordKey(QStringView key);

/**
 * The keys of every record file of the patient in `病历库`: each file <姓名><住院号><key>.ewd whose
 * key is a patient record key, numbered copies beyond a missing number included; sorted. Empty when
 * the name cannot name a file.
 */
QStringList PatientRecordKeys(const QString &runDirectory, const QString &patientName,
                              int inpatientNumber);

/**
 * True when every record file the patient may come to have fits the file system's limit on one
 * name (its bytes, as the folder `病历库` stores them): each key of the catalogue, numbered copies
 * up to three digits, its recovery copy, and the temporary name an atomic save writes first. A
 * patient whose longest
 * record name would not fit could be registered but never have a record saved.
 */
bool RecordFileNamesFit(const QString &runDirectory, const QString &patientName, int inpatientNumber);

} // namespace corvalen
