#pragma once

#include "programvalues.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <span>

class QWidget;

namespace corvalen::doc {
class DocumentComponent;
class EwdDocument;
} // namespace corvalen::doc

namespace corvalen {

class RecordTabRow;

/**
 * Making a record document from its type's format template (the "添加" commands). A record is
 * built from the template in a document of its own, filled with the current patient's values,
 * saved as the patient's record file, and only then given its tab; the document area keeps the
 * record of the current tab (and any unsaved change in it), except when the new record goes into
 * the first tab while that tab is current, which then opens the new record at once. A template that
 * cannot be read, a patient name that cannot name a file and a failed save are told to the user and
 * leave files, tabs and the discharge values as they were; a refused guard is silent.
 */

/** What a creation command needs of the main window; testable without it. */
struct RecordCreationContext {
    ProgramValues &values;
    RecordTabRow &tabs;
    doc::DocumentComponent &component;
    QWidget *parent = nullptr;                       // for messages
    std::function<bool()> documentEditable;          // document area shown, "出院" not selected
    std::function<QString(int creationEntry)> addItemCaption;  // current caption of a "添加" item
    std::function<void()> placeDocumentCombos;
    std::function<QDateTime()> now;                  // empty: the clock
    /** Asked before a new record replaces the shown one; false leaves everything as it was. */
    std::function<bool()> mayLeaveShownRecord;
};

/** One fill-in step of a creation entry, in the order written. */
enum class FillStep {
    Header,                 // the entry's page header
    CommonPlaceholders,     // {姓名} {性别} {年龄} {日期} {诊断}
    AdmissionDateHour,      // {入院日期} = DateHourText of the admission
    AdmissionDatePart,      // {入院日期} = DatePartText of the admission
    DiagnosisPlaceholder,   // {诊断}
    RecordDate,             // {记录日期} = AmPmDateText of dischargeDateTime
    DischargeDate,          // {出院日期} = AmPmDateText of dischargeDateTime
    StayDaysPlaceholder,    // {天数} = stayDays
    SetDischargeNow,        // dischargeDateTime := now
    SetStayDays,            // stayDays := whole days from the admission to dischargeDateTime
    XM, XB, BAH, ZYH, CH, NL, RYRQ, ZD, ZZ, CSRQ, CYRQ, TS, ZX, SSMC,
    Tab1Hospital,           // Tab1 (1,1) = hospitalName
    Tab2Hospital,           // Tab2 (1,1) = hospitalName
    Tab2SurgeryTitle,       // Tab2 (1,1) = hospitalName + "手术记录"
    Tab28Sex,               // Tab28 (1,1) = "2" for "女", else "1"
    RegistrationPoints,     // the admission record's patient points, as registration writes them
};

/** Where a primary record's tab goes: over the first tab, or a tab of its own at an index. */
struct PrimaryTabPlace {
    bool replaceFirst = true;
    int insertAt = 0;
};

/**
 * The first tab is replaced only when it is this record's place: the same key, a primary tab whose
 * file does not exist, or the admission record giving way to the 24-hour record. A first tab that
 * holds another record (one that slid there after a deletion) keeps it and the new record gets a
 * tab of its own in front; an admission record made while the 24-hour record holds the first tab
 * goes right after it.
 */
PrimaryTabPlace PrimaryRecordTabPlace(const QString &newKey, const QString &firstKey,
                                      bool firstFileExists);

/** The fills of creation entry `entry` (index into CreationEntries()), in order. */
std::span<const FillStep> CreationFills(int entry);

enum class CreationResult { Created, Refused, Failed };

/**
 * CreateRecord: runs creation entry `entry` (index into CreationEntries()) for the current patient.
 * Refused: the guard did not hold (nothing changed). Failed: the user was told why (nothing changed).
 * The combos are placed as the entry says, after a refusal too where it says so.
 */
CreationResult CreateRecord(RecordCreationContext &context, int entry);

/** The creation entry whose command (the "添加" action's objectName) is `command`, or -1. */
int CreationEntryIndex(const QString &command);

/** hospitalName "病历续页", a line break, "姓名：" name, 48 spaces, "住院号：" number. */
QString ContinuationHeader(const QString &hospitalName, const QString &patientName, int inpatientNumber);
/** Replaces {姓名}, {性别}, {年龄}, {日期} and {诊断}, in this order. */
void FillCommonPlaceholders(doc::EwdDocument &document, const PatientInfo &patient);
/** Whole days from admission to discharge, the fraction dropped toward zero. */
int StayDays(const QDateTime &admission, const QDateTime &discharge);
/** CSRQ: the admission year minus the age, then "年1月1日". */
QString BirthDateText(const PatientInfo &patient);

struct AdmissionRecordFill; // patientregisterwindow.h: what registration gathers

/** "\格式模板\" + 女/男 + 西医/中医 + "住院病历.ewd": any sex text but "女" takes the male one. */
QString AdmissionTemplateStem(const QString &sex, bool western);

/**
 * Writes a newly registered patient's admission record: the template that sex and format choose,
 * filled, saved as <姓名><住院号>住院病历.ewd. Works in a document of its own, so the document area
 * is left as it is. Returns false with a Chinese reason when the template cannot be read, the name
 * cannot name a file or the save fails.
 */
bool WriteAdmissionRecord(const AdmissionRecordFill &fill, QString *error);

/** The patient points of an admission record (the header, hospital and diagnosis cells). */
void FillAdmissionRecord(doc::EwdDocument &document, const AdmissionRecordFill &fill);

} // namespace corvalen
