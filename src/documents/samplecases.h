#pragma once

#include "database.h"
#include "programvalues.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace corvalen::doc {
class DocumentComponent;
}

namespace corvalen {

class RecordTabRow;

/**
 * The sample-case library: finished example cases by department, one row each in table `模板库`
 * of mbk.mdb, their documents in the folder `模板库` named <姓名><住院号><type>.ewd. The program
 * only reads both; these routines never write a file or a row.
 */

/** One "示例病例" item: its department and the caption it gives the radio `单选框5`. */
struct SampleCaseDepartment {
    QStringView menuCaption;   // "内科病历"
    QStringView department;    // "内科"
    QStringView command;       // objectName of the menu action
};
std::span<const SampleCaseDepartment> SampleCaseDepartments();

/** The list criterion of a department ("科别='内科'"); empty department: no filter. */
QString SampleCaseCriterion(const QString &department);
/** The caption of `单选框5` after a department item: department + "模板". */
QString CurrentTemplatesCaption(const QString &department);
/** The count label: "共有" + department + "模板" + count + "个"; empty department: all cases. */
QString SampleCaseCountText(const QString &department, int count);

/** What a tree item of `树型框1` shows and the number its parallel `列表框1` item holds. */
struct SampleCaseItem {
    int inpatientNumber = 0;
    QString name;
    QString sex;
    int age = 0;
    QString diagnosis;
    int iconIndex = 0; // the list icon rule
};

/**
 * FillSampleCaseTree's reading: every record of the open record set from the first, in its order
 * (by 诊断 when opened sorted); the list read is ended with code 4. `currentPatient` is not touched.
 */
std::vector<SampleCaseItem> ReadSampleCaseItems(RecordSet &set, DbConnection &connection);

/**
 * Finds the case with that inpatient number (text) in the whole open table `模板库` and reads it
 * into `patient`, as a patient selection reads its row; false, with `patient` unchanged, when no
 * record matches. The record set is closed either way.
 */
bool ReadSampleCase(RecordSet &set, const QString &numberText, PatientInfo &patient);

/**
 * The record tabs of the current (sample) patient from `模板库`, captions only: the 24-hour record
 * or else the admission record in the first tab, opened in the document area; then every existing
 * document in the ward's order, numbered copies up to the first missing number. With neither primary
 * record the first tab is "住院病历" and the document area is emptied, so an earlier document never
 * stays on screen as this case's. Returns the number of tabs.
 */
int RebuildSampleCaseTabs(RecordTabRow &tabs, doc::DocumentComponent &component,
                          const ProgramValues &values);

/** Left edge of the sample exit button `按钮4`: 800 with more than six tabs, else 600. */
int SampleLeaveButtonLeft(int tabCount);

} // namespace corvalen
