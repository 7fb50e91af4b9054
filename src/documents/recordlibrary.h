#pragma once

#include "database.h"
#include "programvalues.h"

#include <QString>

namespace corvalen::doc {
class DocumentComponent;
}

namespace corvalen {

/**
 * Starting a record from another document: a record of the record library (文件 > "打开病历库") or
 * a user template from `病历模板` ("调用模板"). The loaded document's patient header is rewritten
 * with the current patient: cells of the general-data table `Tab4`, the name line in `Tab5` and, for
 * the continuation-type tabs, the page header. Nothing here saves the loaded document.
 */

/** The two name lines of `Tab5`; they differ only in their blanks, as the ward's forms do. */
enum class NameLineForm { RecordLibrary, UserTemplate };

QString PatientNameLine(NameLineForm form, const PatientInfo &patient);

/** The continuation-page header: hospital name + "病历续页", then the name line of the header. */
QString DepartmentContinuationHeader(const QString &hospitalName, const PatientInfo &patient);

/**
 * True for the record keys whose loaded document gets the continuation-page header: the progress
 * note, the discharge record (either form), the post-operative progress note and both case
 * discussions, with their numbered copies. Decided by key, never by the tab's caption.
 */
bool TakesContinuationHeader(const QString &recordKey);

/**
 * FillPatientHeader: writes the `Tab4` cells and the `Tab5` name line of the shown document, marks it
 * unmodified and, when `recordKey` takes it, sets the continuation-page header. A document without
 * the tables keeps its text.
 */
void FillPatientHeader(doc::DocumentComponent &component, const ProgramValues &values,
                       NameLineForm form, const QString &recordKey);

/**
 * RereadInHospitalPatient: reads 姓名, 性别, 住院号, 年龄, 住址, 诊断, 入院日期 and 床号 of the
 * in-hospital row with that inpatient number (text) into `patient`; 主管医生 is not read. Always the
 * table `在院病人`, whichever list is shown. Returns false, with `patient` unchanged, when the file
 * cannot be opened or no row has the number. The record set is closed afterwards.
 */
bool RereadInHospitalPatient(DbConnection &connection, RecordSet &set, const QString &libraryPath,
                             const QString &password, const QString &numberText,
                             PatientInfo &patient);

/** What became of a user-template name. */
struct UserTemplateName {
    QString path;   // empty when refused
    QString error;  // the Chinese message for a refused name
};

/**
 * UserTemplateFileName: `病历模板`/<name><diagnosis><tab caption>.ewd. The diagnosis is typed by the
 * doctor; a diagnosis that holds a path separator or NUL or is "." or "..", or a whole name that
 * would not stay one file in the folder, is refused with a message and no path.
 */
UserTemplateName UserTemplateFileName(const QString &runDirectory, const QString &patientName,
                                      const QString &diagnosis, const QString &tabCaption);

} // namespace corvalen
