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

/**
 * The keys of a patient's record files that lie in the record library: every key of the record
 * type catalogue and every numbered copy (the record documents own the catalogue).
 */
using RecordKeysRule = std::function<QStringList(const QString &runDirectory, const QString &patientName,
                                                 int inpatientNumber)>;

/**
 * True when every record file name of that patient fits the file system (the record documents own
 * the names); a patient whose records could never be saved is refused before anything is stored.
 */
using RecordNamesFitRule = std::function<bool(const QString &runDirectory, const QString &patientName,
                                              int inpatientNumber)>;

/** The refusal of a name too long for the patient's record file names. */
QString RecordNamesTooLongMessage();

/** The controls' texts as typed; the number fields with digits typed by an input method as the digits they are. */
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
 * Which field fails the registration's checks, as a sentence that names it and says what it must
 * hold (住院号, 年龄, 床号, 姓名, 入院日期, or a control character in a name); empty when none does.
 */
QString PatientFieldsProblem(const PatientFieldInput &input);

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

/** "病历库中已有该姓名和住院号的病历文件，请检查姓名和住院号。" */
QString RecordNameTakenMessage();

/** A patient as his record files name him: name and inpatient number. */
struct PatientIdentity {
    QString name;
    int inpatientNumber = 0;
};

/**
 * Record file names are <姓名><住院号><key> with nothing between, so 张三/123 and 张三1/23 would share
 * one set of files. True when `name` and `number` give the <姓名><住院号> text of another patient: a
 * row of any of the three tables (other than `self`'s row, by its number) whose name and number make
 * the same text, or, unless the text is `self`'s own, record files under it already in the record
 * library. `self` is the patient an edit changes; a registration has none. `connection` is
 * connected to 库.mdb by the caller; the record set is closed afterwards.
 */
bool RecordNameTaken(DbConnection &connection, RecordSet &set, const QString &runDirectory,
                     const RecordKeysRule &keys, const QString &name, int number,
                     const std::optional<PatientIdentity> &self);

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
    NameNumberTaken,   // the new name and number would name another patient's record files
    TargetFileTaken,   // a record file's new name is taken; `detail` names it
    RenameFailed,      // a record file could not be renamed; `detail` names it
    WriteFailed,       // the row could not be written; `detail` names the file and the cause
    JournalFailed,     // the journal could not be written; `detail` says why
    Refused,           // refused before anything changed (the doctor, an unsettled change, another copy); `detail` says why
};

struct PatientEditOutcome {
    PatientEditResult result = PatientEditResult::Edited;
    QString detail;
};

/**
 * Every record file of the patient under the old name and number (each key `keys` finds), with its
 * name under the new ones; files whose name does not change are left out.
 */
std::vector<RecordFileMove> PlanRecordFileMoves(const RecordFileRule &rule, const RecordKeysRule &keys,
                                                const QString &runDirectory,
                                                const QString &oldName, int oldNumber,
                                                const QString &newName, int newNumber);

/**
 * The edit: the row of `oldNumber` in `table` gets `fields` and every record file of the patient
 * the new name and number, all or nothing, across a kill too (the journal of patientjournal.h).
 * `connection` is connected to 库.mdb by the caller, who holds the PatientChangeLock.
 */
PatientEditOutcome EditPatient(DbConnection &connection, RecordSet &set, const QString &table,
                               const QString &runDirectory, const RecordFileRule &rule,
                               const RecordKeysRule &keys,
                               const QString &oldName, int oldNumber, const PatientFields &fields);

/** The message a doctor reads for an outcome. */
QString PatientEditMessage(const PatientEditOutcome &outcome);

} // namespace corvalen
