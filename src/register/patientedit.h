#pragma once

#include "database.h"
#include "patientlist.h"
#include "programvalues.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QComboBox;

namespace corvalen {

/**
 * The general data of a patient as the registration and edit windows take them, the checks both
 * apply and the eleven field writes of a `PatientRow`, in the order the ward's forms write them;
 * and the edit itself: the patient's record files follow a new name and number, and the row is
 * rewritten in place. An edit is all-or-nothing: it is refused before anything changes when a field
 * is not valid, the new number belongs to another patient in any of the three tables or a record
 * file's new name is taken; once under way, a failed rename or write undoes the renames made so far
 * and rolls the row back.
 */

/** The record file path of a patient and key, or empty when the name cannot name a file. */
using RecordFileRule = std::function<QString(const QString &runDirectory, const QString &patientName,
                                             int inpatientNumber, const QString &key)>;

/** The keys whose record files follow an edit, in the order they are renamed. */
inline constexpr std::array<const char16_t *, 19> kEditedRecordKeys{
    u"住院病历", u"病程记录", u"手术记录", u"手术记录2", u"手术记录3", u"术后病程", u"病历讨论",
    u"病历讨论2", u"病历讨论3", u"出院记录", u"出院证明", u"JOA评分表", u"痹病评分表", u"首页",
    u"机动1", u"机动2", u"机动3", u"机动4", u"机动5"};

/** The controls' texts as typed. */
struct PatientFieldInput {
    QString name;        // 编辑框1
    QString doctor;      // 组合框3
    QString ageText;     // 编辑框2
    QString numberText;  // 编辑框3
    QString address;     // 编辑框4
    QString diagnosis;   // 组合框1
    QString sex;         // 组合框2
    QDateTime admission; // 日期框1
    QString bedText;     // 编辑框5
};

/** The checked values, as they are stored. */
struct PatientFields {
    QString name;
    QString doctor;
    int age = 0;
    int inpatientNumber = 0;
    QString address;
    QString diagnosis;
    QString sex;
    QDateTime admission;
    int bed = 0;
};

/** A typed whole number (surrounding blanks allowed, leading zeros dropped) not below `minimum`. */
std::optional<int> WholeNumber(const QString &text, int minimum);

/** True when `text` holds a control character (tab, line break, bell, …) or a line/paragraph separator. */
bool HasControlCharacter(const QString &text);

/**
 * The message that refuses the typed patient name or attending doctor when one holds a control
 * character: such a name would reach the row and the record file names unseen. Empty when both
 * may be stored. The registration and the edit windows ask it before anything is written.
 */
QString RefusedNameMessage(const PatientFieldInput &input);

/**
 * The registration's checks: 住院号 a whole number above 0, 年龄 and 床号 whole numbers not below
 * 0, a name that can be part of a file name, no control character in the patient's or the doctor's
 * name, a valid admission date-time. Nothing when one fails.
 */
std::optional<PatientFields> CheckPatientFields(const PatientFieldInput &input);

/**
 * Writes the eleven fields on the record set's current record in the forms' order: 姓名, 主管医生,
 * 年龄, 住院号, 住址, 诊断, 性别, 入院日期 (date and time of day), 日期部分, 月部分, 床号. Stops at
 * the first write that fails and returns false; the caller's transaction discards the rest.
 */
bool WritePatientFields(RecordSet &set, const PatientFields &fields);

/** Fills `combo` with `field` of every row of `table` in 库.mdb, in stored order; empty when it cannot. */
void FillComboFromTable(QComboBox *combo, DbConnection &connection, RecordSet &set,
                        const QString &libraryPath, const QString &password, const QString &table,
                        const QString &field);

/** The patient the main window's list has selected and the state whose list it shows. */
struct SelectedPatient {
    std::optional<PatientState> shownState; // the state radio that is on
    QString numberText;                      // the 列表框 item at the tree's selected index
};

/** One record file that an edit moves. */
struct RecordFileMove {
    QString from;
    QString to;
};

/** Why an edit did not go through; each has its own message. */
enum class PatientEditResult {
    Edited,
    InvalidFields,     // a field failed the registration's checks
    NoDatabase,        // 库.mdb could not be opened
    RowNotFound,       // the patient's row is no longer in the shown state's table
    DuplicateNumber,   // another patient holds the new number
    TargetFileTaken,   // a record file's new name is taken; `detail` names it
    RenameFailed,      // a record file could not be renamed; `detail` names it
    WriteFailed,       // the row could not be written
};

struct PatientEditOutcome {
    PatientEditResult result = PatientEditResult::Edited;
    QString detail;
};

/**
 * The record files of the patient under the old name and number that exist, with their names under
 * the new ones; files whose name does not change are left out.
 */
std::vector<RecordFileMove> PlanRecordFileMoves(const RecordFileRule &rule, const QString &runDirectory,
                                                const QString &oldName, int oldNumber,
                                                const QString &newName, int newNumber);

/**
 * The edit: the row of `oldNumber` in `table` gets `fields` and the record files of the keys above
 * the new name and number, all or nothing. `connection` is connected to 库.mdb by the caller.
 */
PatientEditOutcome EditPatient(DbConnection &connection, RecordSet &set, const QString &table,
                               const QString &runDirectory, const RecordFileRule &rule,
                               const QString &oldName, int oldNumber, const PatientFields &fields);

/** The message a doctor reads for an outcome. */
QString PatientEditMessage(const PatientEditOutcome &outcome);

} // namespace corvalen
