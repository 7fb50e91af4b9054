/*
 * Creates a new record file for the current patient from a format template and places it in the
 * record tabs. CreateRecord checks its guards and chooses a key. It loads the template into a
 * separate EwdDocument, runs the entry's steps from kFills through Fill, saves the file, and only
 * then commits the discharge values and updates the tabs and document area. Discharge time and
 * stay days carry over between creations in ProgramValues, tagged with the inpatient number they
 * were made for. WriteAdmissionRecord writes the admission record straight from an
 * AdmissionRecordFill, filled the same way as the RegistrationPoints step.
 */
#include "recordcreation.h"

#include "datetext.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "patientregisterwindow.h"
#include "prompter.h"
#include "recordfiles.h"
#include "recordtabs.h"
#include "recordtypes.h"

#include <QFileInfo>

#include <array>

namespace corvalen {

namespace {

using enum FillStep;

// The fills of each "添加" entry, in CreationEntries() order. The page header comes first except in
// the score sheets and spare records, which write it after their bookmarks.
constexpr std::array kProgressNote{Header, CommonPlaceholders, AdmissionDateHour};
// Surgery records have no Header step: they fill bookmarks and then put the hospital name plus
// 手术记录 into the first cell of Tab2.
constexpr std::array kSurgery{XM, XB, BAH, CH, NL, RYRQ, ZD, Tab2SurgeryTitle};
constexpr std::array kHeaderAndCommon{Header, CommonPlaceholders};
constexpr std::array kHeaderOnly{Header};
constexpr std::array kDeathRecord{Header, SetDischargeNow, RecordDate, AdmissionDatePart,
                                  CommonPlaceholders};
constexpr std::array kDischargeTable{Tab2Hospital, SetDischargeNow, SetStayDays, XM, XB, ZYH, NL,
                                     RYRQ, CYRQ, TS, DiagnosisPlaceholder};
constexpr std::array kDischargeDocument{Header, AdmissionDatePart, CommonPlaceholders,
                                        SetDischargeNow, DischargeDate, SetStayDays,
                                        StayDaysPlaceholder};
constexpr std::array k24Hour{Header, AdmissionDatePart, CommonPlaceholders};
constexpr std::array kFrontWestern{XM, XB, ZD, BAH, ZZ, CSRQ, NL, RYRQ, CYRQ, TS, Tab1Hospital};
constexpr std::array kFrontTcm{XM, ZD, BAH, ZZ, ZX, CSRQ, NL, RYRQ, SSMC, Tab1Hospital, Tab28Sex};
constexpr std::array kCertificate{XM, ZD, XB, NL, RYRQ, SetDischargeNow, CYRQ, Tab2Hospital};
// kScoreSheet ends with Header. The discharge table, both front pages and the certificate have no
// Header step at all.
constexpr std::array kScoreSheet{XM, ZD, BAH, XB, CH, NL, RYRQ, Header};

// A re-made admission record carries the patient as registration's record does.
constexpr std::array kAdmission{RegistrationPoints};

// Indexed by entry position. Entry 0 is the admission record, entry 1 the progress note, and
// entries 13 to 20 all share kScoreSheet. An index past the end gets no fills from CreationFills.
const std::array<std::span<const FillStep>, 21> kFills{{
    kAdmission, kProgressNote, kSurgery, kHeaderAndCommon, kHeaderOnly, kHeaderAndCommon, kDeathRecord,
    kDischargeTable, kDischargeDocument, k24Hour, kFrontWestern, kFrontTcm, kCertificate,
    kScoreSheet, kScoreSheet, kScoreSheet, kScoreSheet, kScoreSheet, kScoreSheet, kScoreSheet,
    kScoreSheet,
}};

// The gap between the patient name and 住院号 in the continuation header and in Tab5 of the admission
// record.
const QString kSpaces48 = QString(48, QLatin1Char(' '));

/** The discharge values as a creation computes them; stored only when the record is saved. */
struct DischargeValues {
    // Starts from the ProgramValues copies and is written back only after a successful save, so a
    // failed creation changes none of them.
    QDateTime dischargeDateTime;
    int stayDays = 0;
    // Zero until a value is made. CYRQ and TS compare these numbers with the current patient's
    // before using the values.
    int dischargeDateTimeFor = 0; // 住院号 each value was made for
    int stayDaysFor = 0;
};

// Converts the UTF-16 literal name and sets that bookmark's text in the template copy.
void Bookmark(doc::EwdDocument &document, const char16_t *name, const QString &text)
{
    document.setBookmarkText(QString::fromUtf16(name), text);
}

// Applies one step to the template copy. Steps that set discharge values change only `discharge`,
// which later steps in the same list read. For example, in kDeathRecord SetDischargeNow runs
// before RecordDate, so {记录日期} gets the creation time.
void Fill(doc::EwdDocument &document, FillStep step, const CreationEntry &entry,
          const ProgramValues &values, DischargeValues &discharge, const QDateTime &now)
{
    const PatientInfo &p = values.currentPatient;
    const QString number = QString::number(p.inpatientNumber);
    const QString age = QString::number(p.patientAge) + QStringLiteral("岁");
    const auto replace = [&](const char16_t *placeholder, const QString &text) {
        doc::replaceText(document, QString::fromUtf16(placeholder), text);
    };
    switch (step) {
    case Header:
        // Any other header value leaves the template's own header as it is.
        if (entry.header == PageHeader::Continuation)
            document.setHeaderText(ContinuationHeader(values.hospitalName, p.patientName,
                                                      p.inpatientNumber),
                                   doc::AlignCentreCode);
        else if (entry.header == PageHeader::HospitalName)
            document.setHeaderText(values.hospitalName, doc::AlignCentreCode);
        break;
    case CommonPlaceholders: FillCommonPlaceholders(document, p); break;
    case AdmissionDateHour: replace(u"{入院日期}", DateHourText(p.admissionDateTime)); break;
    case AdmissionDatePart: replace(u"{入院日期}", DatePartText(p.admissionDateTime)); break;
    case DiagnosisPlaceholder: replace(u"{诊断}", p.patientDiagnosis); break;
    case RecordDate: replace(u"{记录日期}", AmPmDateText(discharge.dischargeDateTime)); break;
    case DischargeDate: replace(u"{出院日期}", AmPmDateText(discharge.dischargeDateTime)); break;
    case StayDaysPlaceholder: replace(u"{天数}", QString::number(discharge.stayDays)); break;
    case SetDischargeNow:
        discharge.dischargeDateTime = now;
        discharge.dischargeDateTimeFor = p.inpatientNumber;
        break;
    case SetStayDays:
        // Computed from the discharge time held at this point, which in both lists using it is the
        // one SetDischargeNow just set.
        discharge.stayDays = StayDays(p.admissionDateTime, discharge.dischargeDateTime);
        discharge.stayDaysFor = p.inpatientNumber;
        break;
    case XM: Bookmark(document, u"XM", p.patientName); break;
    case XB: Bookmark(document, u"XB", p.patientSex); break;
    case BAH: Bookmark(document, u"BAH", number); break;
    case ZYH: Bookmark(document, u"ZYH", number); break;
    case CH: Bookmark(document, u"CH", QString::number(p.bedNumber) + QStringLiteral("床")); break;
    case NL: Bookmark(document, u"NL", age); break;
    case RYRQ: Bookmark(document, u"RYRQ", DatePartText(p.admissionDateTime)); break;
    case ZD: Bookmark(document, u"ZD", p.patientDiagnosis); break;
    case ZZ: Bookmark(document, u"ZZ", p.patientAddress); break;
    case CSRQ: Bookmark(document, u"CSRQ", BirthDateText(p)); break;
    // Only a discharge made for this patient in this run counts: before one, or after another
    // patient's, the Western front page leaves its discharge date and day count for the doctor.
    case CYRQ:
        if (discharge.dischargeDateTime.isValid() && discharge.dischargeDateTimeFor == p.inpatientNumber)
            Bookmark(document, u"CYRQ", DatePartText(discharge.dischargeDateTime));
        break;
    case TS:
        // TS checks the stay-days tag rather than the discharge-time tag, and shows one more than
        // stayDays. A 36-hour stay stored as 1 appears as 2天.
        if (discharge.dischargeDateTime.isValid() && discharge.stayDaysFor == p.inpatientNumber)
            Bookmark(document, u"TS", QString::number(discharge.stayDays + 1) + QStringLiteral("天"));
        break;
    case ZX: Bookmark(document, u"ZX", QStringLiteral("  骨断筋伤，气滞血瘀")); break;
    case SSMC: Bookmark(document, u"SSMC", p.patientDiagnosis + QStringLiteral("切开复位内固定术")); break;
    case Tab1Hospital: document.setTableCellText(QStringLiteral("Tab1"), 1, 1, values.hospitalName); break;
    case Tab2Hospital: document.setTableCellText(QStringLiteral("Tab2"), 1, 1, values.hospitalName); break;
    case Tab2SurgeryTitle:
        document.setTableCellText(QStringLiteral("Tab2"), 1, 1,
                                  values.hospitalName + QStringLiteral("手术记录"));
        break;
    // A re-made admission record gets the same bookmarks and tables as WriteAdmissionRecord. The
    // age is passed without 岁 because FillAdmissionRecord appends it.
    case RegistrationPoints: {
        AdmissionRecordFill fill;
        fill.hospitalName = values.hospitalName;
        fill.name = p.patientName;
        fill.ageText = QString::number(p.patientAge);
        fill.sex = p.patientSex;
        fill.numberText = number;
        fill.inpatientNumber = p.inpatientNumber;
        fill.address = p.patientAddress;
        fill.diagnosis = p.patientDiagnosis;
        fill.admission = p.admissionDateTime;
        FillAdmissionRecord(document, fill);
        break;
    }
    // 2 for 女 and 1 for any other sex text, an empty one included.
    case Tab28Sex:
        document.setTableCellText(QStringLiteral("Tab28"), 1, 1,
                                  p.patientSex == QStringLiteral("女") ? QStringLiteral("2")
                                                                       : QStringLiteral("1"));
        break;
    }
}

// Without a prompter the text is dropped, and the caller still returns its result.
void Tell(RecordCreationContext &context, const QString &text)
{
    if (context.values.prompter)
        context.values.prompter->message(context.parent, text);
}

} // namespace

// A negative or too large index gives an empty span, so a loop over it fills nothing.
std::span<const FillStep> CreationFills(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(kFills.size()))
        return {};
    return kFills[static_cast<std::size_t>(entry)];
}

// An exact, case-sensitive match on the command text. It returns the first match, or -1 when no
// entry has this command.
int CreationEntryIndex(const QString &command)
{
    const auto entries = CreationEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].command == command)
            return static_cast<int>(i);
    }
    return -1;
}

// Two lines joined by a carriage return: the hospital name with 病历续页, then 姓名：, the name, 48
// spaces, 住院号： and the number.
QString ContinuationHeader(const QString &hospitalName, const QString &patientName, int inpatientNumber)
{
    return hospitalName + QStringLiteral("病历续页") + QChar(13) + QStringLiteral("姓名：") + patientName
           + kSpaces48 + QStringLiteral("住院号：") + QString::number(inpatientNumber);
}

// Replaces each placeholder wherever it occurs. The sex gets 性 appended, so 男 becomes 男性, and age
// 45 becomes 45岁. The {诊断} placeholder is consumed here, so a later DiagnosisPlaceholder step
// finds none.
void FillCommonPlaceholders(doc::EwdDocument &document, const PatientInfo &patient)
{
    doc::replaceText(document, QStringLiteral("{姓名}"), patient.patientName);
    doc::replaceText(document, QStringLiteral("{性别}"), patient.patientSex + QStringLiteral("性"));
    doc::replaceText(document, QStringLiteral("{年龄}"),
                     QString::number(patient.patientAge) + QStringLiteral("岁"));
    doc::replaceText(document, QStringLiteral("{日期}"), AmPmDateText(patient.admissionDateTime));
    doc::replaceText(document, QStringLiteral("{诊断}"), patient.patientDiagnosis);
}

int StayDays(const QDateTime &admission, const QDateTime &discharge)
{
    if (!admission.isValid() || !discharge.isValid())
        return 0;
    // The seconds are divided by 86400 and truncated toward zero: 36 hours gives 1, and 23 hours
    // gives 0. A discharge before admission gives zero or a negative count.
    return static_cast<int>(admission.secsTo(discharge) / (24 * 60 * 60));
}

QString BirthDateText(const PatientInfo &patient)
{
    if (!patient.admissionDateTime.isValid())
        return {};
    // Only an estimate: the admission year minus the age, always on 1月1日. For example, age 45 in
    // year Y gives Y−45年1月1日.
    return QString::number(patient.admissionDateTime.date().year() - patient.patientAge)
           + QStringLiteral("年1月1日");
}

// Returns Refused when a guard stops it before anything is written. It returns Failed after
// telling the user why, and Created once the file exists. The tab step (4) runs after the save
// (6), so no tab names a file that was not written.
CreationResult CreateRecord(RecordCreationContext &context, int entryIndex)
{
    const auto entries = CreationEntries();
    if (entryIndex < 0 || entryIndex >= static_cast<int>(entries.size()))
        return CreationResult::Refused;
    const CreationEntry &entry = entries[static_cast<std::size_t>(entryIndex)];
    const RecordTypeInfo &type = RecordTypeOf(entry.type);
    ProgramValues &values = context.values;
    const auto placeCombos = [&] {
        if (context.placeDocumentCombos)
            context.placeDocumentCombos();
    };
    const auto refuse = [&] {
        // A refused creation still re-places the document combos for entries marked Always. A
        // successful one re-places them for every entry not marked Never.
        if (entry.combos == ComboPlacement::Always)
            placeCombos();
        return CreationResult::Refused;
    };

    // 1. Guard.
    if (context.documentEditable && !context.documentEditable())
        return refuse();
    // A single-copy type whose file already exists for this patient is refused without a message.
    const QString baseKey = type.key.toString();
    if (type.copies == Copies::One && RecordFileExists(values.runDirectory,
                                                       values.currentPatient.patientName,
                                                       values.currentPatient.inpatientNumber, baseKey))
        return refuse();

    // 2. Key.
    const QString key = type.copies == Copies::Numbered ? NextRecordKey(values, baseKey) : baseKey;
    // An empty name means the patient name cannot form a file name. Nothing has been written yet.
    const QString target = RecordFileName(values, key);
    if (target.isEmpty()) {
        Tell(context, QStringLiteral("病人姓名含有不能用于文件名的字符，病历未添加。"));
        return CreationResult::Failed;
    }

    // 3. Template, in a document of its own so the shown record and its unsaved changes stay.
    const QString templatePath = FormatTemplateFileName(values.runDirectory, entry.templateStem.toString());
    doc::EwdDocument document;
    // On a load failure the message gives the stem and the loader's error, and no file is created.
    if (const doc::LoadResult loaded = doc::loadEwdFile(templatePath, document); !loaded) {
        Tell(context, QStringLiteral("格式模板“") + entry.templateStem.toString()
                          + QStringLiteral("”无法打开，病历未添加。\r\n") + loaded.error);
        return CreationResult::Failed;
    }

    // 5. Fill, in the entry's order.
    DischargeValues discharge{values.dischargeDateTime, values.stayDays, values.dischargeDateTimeFor,
                              values.stayDaysFor};
    // The time is read once, so every step of one creation shares it. context.now can supply it
    // instead of the clock.
    const QDateTime now = context.now ? context.now() : QDateTime::currentDateTime();
    for (FillStep step : CreationFills(entryIndex))
        Fill(document, step, entry, values, discharge, now);

    // A primary record that goes into the current first tab replaces the record on screen.
    RecordTabRow &tabs = context.tabs;
    // Decided from the first tab's key and whether its file exists before this creation's save.
    const PrimaryTabPlace place =
        PrimaryRecordTabPlace(key, tabs.TabsGetKey(0),
                              RecordFileExists(values.runDirectory, values.currentPatient.patientName,
                                               values.currentPatient.inpatientNumber,
                                               tabs.TabsGetKey(0)));
    // The new record takes the screen only when it replaces the first tab and that tab is current,
    // so only then is the shown record asked about.
    const bool replacesShown = type.tab == TabPlace::First && place.replaceFirst
                               && tabs.currentIndex() == 0;
    // Without a mayLeaveShownRecord callback nothing is asked, and the shown record is replaced
    // even if it is modified.
    if (replacesShown && context.mayLeaveShownRecord) {
        if (!context.mayLeaveShownRecord())
            return CreationResult::Refused;
        // 保存 may just have written the shown document as this very record.
        if (type.copies == Copies::One && QFileInfo::exists(target))
            return refuse();
    }

    // 6. Save. Nothing of the creation shows before the file is there.
    if (const doc::SaveResult saved = doc::saveEwdFile(target, document); !saved) {
        Tell(context, saved.error);
        return CreationResult::Failed;
    }
    // Committed only after the save, so the next creation's CYRQ and TS see these values.
    values.dischargeDateTime = discharge.dischargeDateTime;
    values.stayDays = discharge.stayDays;
    values.dischargeDateTimeFor = discharge.dischargeDateTimeFor;
    values.stayDaysFor = discharge.stayDaysFor;

    // 4. Tab. Appending never changes the current tab.
    tabs.show();
    bool newRecordIsCurrent = false;
    // A primary type either takes over the first tab's key or is inserted at place.insertAt. Any
    // other type is appended at the end.
    if (type.tab == TabPlace::First && place.replaceFirst) {
        tabs.SetPrimaryRecordTab(key, key);
        newRecordIsCurrent = replacesShown;
    } else if (type.tab == TabPlace::First) {
        tabs.InsertRecordTab(place.insertAt, key, key);
    } else {
        // A renamable type may take its caption from addItemCaption; otherwise the tab shows the
        // key.
        const QString caption = type.renamable && context.addItemCaption
                                    ? context.addItemCaption(entryIndex)
                                    : key;
        tabs.AppendRecordTab(caption, key);
    }

    // 7, 8. The document area shows the current tab's record: the new one only when it went into
    // the current first tab; otherwise the record on screen stays as the doctor left it.
    if (newRecordIsCurrent) {
        // The file just written is loaded and marked unmodified, since it matches what is on disk.
        OpenCurrentRecord(tabs, context.component, values, false);
        context.component.DocSetModified(false);
    }

    // 9.
    if (entry.combos != ComboPlacement::Never)
        placeCombos();
    return CreationResult::Created;
}

// Examples: if the first tab is the admission record with its file present, a new 24-hour record
// replaces it, giving (true, 0). If the first tab is the 24-hour record, an admission record goes
// in at 1. Any other first key gives an insert at 0.
PrimaryTabPlace PrimaryRecordTabPlace(const QString &newKey, const QString &firstKey,
                                      bool firstFileExists)
{
    const QString admission = kAdmissionRecordKey.toString();
    const QString dayRecord = kAdmissionDischarge24hKey.toString();
    const bool firstIsPrimary = firstKey == admission || firstKey == dayRecord;
    // A primary first tab whose file is missing is treated as an empty slot and replaced.
    if (firstKey == newKey || (firstIsPrimary && !firstFileExists)
        || (firstKey == admission && newKey == dayRecord))
        return {true, 0};
    if (firstKey == dayRecord)
        return {false, 1};
    return {false, 0};
}

QString AdmissionTemplateStem(const QString &sex, bool western)
{
    // Any sex text other than 女 picks the 男 template. For example, 女 with western set gives
    // 女西医住院病历.
    const QString prefix = sex == QStringLiteral("女") ? QStringLiteral("女") : QStringLiteral("男");
    return prefix + (western ? QStringLiteral("西医") : QStringLiteral("中医")) + QStringLiteral("住院病历");
}

// Writes only under the admission record key and does not check whether that file exists. It
// returns false, with the error set when a pointer is given, if the name is unusable, the template
// fails to load or the save fails.
bool WriteAdmissionRecord(const AdmissionRecordFill &fill, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString target = RecordFileName(fill.runDirectory, fill.name, fill.inpatientNumber,
                                          kAdmissionRecordKey.toString());
    if (target.isEmpty())
        return fail(QStringLiteral("病人姓名含有不能用于文件名的字符。"));
    const QString stem = AdmissionTemplateStem(fill.sex, fill.western);
    doc::EwdDocument document;
    if (const doc::LoadResult loaded = doc::loadEwdFile(FormatTemplateFileName(fill.runDirectory, stem),
                                                        document);
        !loaded)
        return fail(QStringLiteral("格式模板“") + stem + QStringLiteral("”无法打开。\r\n") + loaded.error);

    // The template stem depends on sex and the western flag, but the filling is the same for every
    // template.
    FillAdmissionRecord(document, fill);
    if (const doc::SaveResult saved = doc::saveEwdFile(target, document); !saved)
        return fail(saved.error);
    return true;
}

void FillAdmissionRecord(doc::EwdDocument &document, const AdmissionRecordFill &fill)
{
    // The same date-hour text goes into both 入院日期 and 采集时间.
    const QString admissionTime = DateHourText(fill.admission);
    document.setBookmarkText(QStringLiteral("姓名"), fill.name);
    document.setBookmarkText(QStringLiteral("年龄"), fill.ageText + QStringLiteral("岁"));
    document.setBookmarkText(QStringLiteral("性别"), fill.sex);
    // The diagnosis goes into Tab7 at row 2, column 4, and also replaces {诊断} in the text below.
    document.setTableCellText(QStringLiteral("Tab7"), 2, 4, fill.diagnosis);
    document.setBookmarkText(QStringLiteral("住址"), fill.address);
    document.setBookmarkText(QStringLiteral("入院日期"), admissionTime);
    document.setBookmarkText(QStringLiteral("采集时间"), admissionTime);
    document.setTableCellText(QStringLiteral("Tab2"), 1, 1, fill.hospitalName);
    document.setTableCellText(QStringLiteral("Tab3"), 1, 1, fill.hospitalName + QStringLiteral("病历续页"));
    // The same name and number line as ContinuationHeader, but written into a table cell, with the
    // number taken as given in numberText.
    document.setTableCellText(QStringLiteral("Tab5"), 1, 1,
                              QStringLiteral("姓名：") + fill.name + kSpaces48 + QStringLiteral("住院号：")
                                  + fill.numberText);
    doc::replaceText(document, QStringLiteral("{诊断}"), fill.diagnosis);
}

} // namespace corvalen
