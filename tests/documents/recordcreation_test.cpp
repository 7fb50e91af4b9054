// Record creation from the format templates of the installation: every "添加" entry, checked on the
// record file it writes (reopened from disk), its tab, its guard and its combo placement; the date
// texts and discharge values the records carry; numbering, renamed captions, the primary tab and the
// refusals between the two forms of the discharge record and the front page.
#include "recordcreation.h"

#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "leaverecord.h"
#include "recordfiles.h"
#include "recordtabs.h"
#include "recordtypes.h"
#include "scriptedprompter.h"
#include "templatesource.h"
#include "tablecelltext.h"
#include "testrundir.h"
#include "wardrun.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>

using namespace corvalen;
using corvalen::test::ScriptedPrompter;
using corvalen::test::CellText;
using corvalen::test::S;
using corvalen::test::TestRunDir;

namespace {

const QString kHospital = QStringLiteral("仁和医院");
const QDateTime kAdmitted(QDate(2008, 3, 5), QTime(15, 20));
// 3 days and 20 hours after the admission.
const QDateTime kNow(QDate(2008, 3, 9), QTime(11, 20));

// Wraps loadEwdFile so a failed load is reported with the path and the loader's error text but
// does not end the test. The returned flag lets callers put it under ASSERT_TRUE and stop there.
bool Load(const QString &path, doc::EwdDocument &document)
{
    const doc::LoadResult loaded = doc::loadEwdFile(path, document);
    EXPECT_TRUE(loaded) << path.toStdString() << " " << loaded.error.toStdString();
    return bool(loaded);
}

/** The installation's templates, built once for the whole file; each test uses its own patient. */
class RecordCreationTest : public ::testing::Test {
protected:
    // Builds the missing format templates from the source tree into the shared run directory once
    // for the whole suite. A count of zero fails the setup with the error text, because every
    // creation below reads these templates.
    static void SetUpTestSuite()
    {
        s_run = std::make_unique<TestRunDir>();
        QString error;
        const int built = BuildMissingFormatTemplates(QStringLiteral(CORVALEN_SOURCE_DIR "/templates/格式模板"),
                                                      s_run->file(QStringLiteral("格式模板")), &error);
        ASSERT_GT(built, 0) << S(error);
    }
    static void TearDownTestSuite() { s_run.reset(); }

    // Each test starts with the same patient but takes the next inpatient number from
    // s_nextNumber. Record file names include that number, so a test never finds files left by an
    // earlier test in the shared run directory and refuses because of them.
    void SetUp() override
    {
        values.runDirectory = s_run->path();
        values.hospitalName = kHospital;
        values.prompter = &prompter;
        PatientInfo &p = values.currentPatient;
        p.patientName = QStringLiteral("李四");
        p.inpatientNumber = ++s_nextNumber;
        p.patientSex = QStringLiteral("女");
        p.patientAge = 58;
        p.patientAddress = QStringLiteral("城关镇东街3号");
        p.patientDiagnosis = QStringLiteral("腰椎间盘突出症");
        p.admissionDateTime = kAdmitted;
        p.bedNumber = 12;
        // Both combos start at y 36. SeventhTabMovesTheCombos expects 36 while PlaceDocumentCombos
        // leaves them in place, and 4 once it moves them.
        zoom.move(300, 36);
        prescriptions.move(400, 36);
    }

    // Every lambda captures this and reads the fixture when it is called, not when the context is
    // built. A test can therefore change editable, captions or now between two creations, and the
    // next CreateRecord sees the new value.
    RecordCreationContext context()
    {
        return RecordCreationContext{
            .values = values,
            .tabs = tabs,
            .component = component,
            .parent = nullptr,
            .documentEditable = [this] { return editable; },
            .addItemCaption = [this](int entry) {
                // A caption set in `captions` stands in for the entry's own caption. This is how
                // RenamedItemsCaptionTheTabButKeepTheKey renames menu items without touching
                // CreationEntries.
                return captions.contains(entry) ? captions.value(entry)
                                                : CreationEntries()[static_cast<std::size_t>(entry)]
                                                      .caption.toString();
            },
            .placeDocumentCombos = [this] {
                // Counts each request before doing the real placement, so tests can check both how
                // often the combos were placed and where they ended up.
                ++combosPlaced;
                PlaceDocumentCombos(tabs, zoom, prescriptions);
            },
            .now = [this] { return now; },
        };
    }
    // Builds a fresh context for each call, so the current fixture state goes into every creation.
    CreationResult create(int entry)
    {
        RecordCreationContext c = context();
        return CreateRecord(c, entry);
    }
    // The record's file path comes from the patient in `values` plus the key. Changing the name or
    // inpatient number therefore changes which file a later check reads.
    QString record(const QString &key) const { return RecordFileName(values, key); }
    QString templatePath(const QString &stem) const
    {
        return FormatTemplateFileName(values.runDirectory, stem);
    }
    // Joins each tab as "caption|key" so a single comparison checks the order, captions and keys
    // of the whole row.
    QStringList tabCaptions() const
    {
        QStringList list;
        for (int i = 0; i < tabs.TabsGetCount(); ++i)
            list << tabs.TabsGetCaption(i) + QLatin1Char('|') + tabs.TabsGetKey(i);
        return list;
    }
    /** The shown document holds `text` as the current tab's record. */
    void showRecordOfFirstTab(const QString &text)
    {
        // Inserts at the start of the shown body. This also marks the component modified, which
        // AppendingKeepsTheShownRecordAndItsUnsavedChanges asserts.
        QTextCursor(component.body()).insertText(text);
    }

    static inline std::unique_ptr<TestRunDir> s_run;
    static inline int s_nextNumber = 1000;

    ScriptedPrompter prompter;
    ProgramValues values;
    RecordTabRow tabs;
    doc::DocumentComponent component{&prompter};
    QComboBox zoom;
    QComboBox prescriptions;
    bool editable = true;
    int combosPlaced = 0;
    QHash<int, QString> captions;
    QDateTime now = kNow;
};

// ---------------------------------------------------------------------------------------------
// Every entry, one table

enum class Header { Template, Continuation, Hospital };
// Never means the entry never calls placeDocumentCombos. AfterCreation means it calls it only when
// a record is made. Always means it calls it even when the creation is refused.
enum class Combos { Never, AfterCreation, Always };

// A value of "#" is replaced by the patient's inpatient number before comparing.
struct Point {
    const char16_t *where;  // "XM" bookmark, "Tab2" cell (1,1), or "~text" the body holds
    QString value;
};

// `entry` indexes CreationEntries. `key` names both the record file and the tab. `stem` names the
// format template. `firstTab` marks the records that take tab 0 instead of being appended.
struct EntryCase {
    const char *name;
    int entry;
    const char16_t *key;
    const char16_t *caption;
    const char16_t *stem;
    bool firstTab;
    Header header;
    Combos combos;
    std::vector<Point> points;
};

// The record texts use the bed and age with their unit appended, and dates in year-month-day form
// without padding.
const QString kBed = QStringLiteral("12床");
const QString kAge = QStringLiteral("58岁");
const QString kAdmissionDay = QStringLiteral("2008年3月5日");
const QString kDischargeDay = QStringLiteral("2008年3月9日");
const QString kDiagnosis = QStringLiteral("腰椎间盘突出症");
const QString kCommonText = QStringLiteral("~李四");

// Bookmark fills shared by the three score sheets and the five custom entries.
std::vector<Point> ScorePoints()
{
    return {{u"XM", "李四"}, {u"XB", "女"}, {u"BAH", "#"}, {u"CH", kBed}, {u"NL", kAge},
            {u"RYRQ", kAdmissionDay}, {u"ZD", kDiagnosis}};
}

// Texts expected anywhere in the body of the continuation-style records. "2008-3-5-3Pm" is the
// 15:20 admission in the twelve-hour form that ProgressNoteDateTextsByTimeOfDay checks hour by
// hour.
std::vector<Point> CommonPoints()
{
    return {{u"~", "李四"}, {u"~", "女性"}, {u"~", kAge}, {u"~", "2008-3-5-3Pm"}, {u"~", kDiagnosis}};
}

// The fold expression appends each extra vector in argument order. `a` is taken by value, so the
// vector the caller passed in is left unchanged.
template <typename... V> std::vector<Point> Join(std::vector<Point> a, const V &...more)
{
    (a.insert(a.end(), more.begin(), more.end()), ...);
    return a;
}

// One row per entry. Row i holds entry i, so the rows follow the CreationEntries order that the
// first test cross-checks through the template stem and CreationEntryIndex. Entries 7 and 8 share
// the key 出院记录, and 10 and 11 share 首页. For the same stay of three days and twenty hours, the
// table form's TS reads 4天 while the document form writes 共住院3天.
std::vector<EntryCase> EntryCases()
{
    using H = Header;
    using C = Combos;
    std::vector<EntryCase> cases{
        {"AdmissionRecord", 0, u"住院病历", u"住院病历", u"住院病历", true, H::Template, C::Never, {}},
        {"FirstProgressNote", 1, u"病程记录", u"病程记录", u"病程记录", false, H::Continuation, C::Never,
         Join(CommonPoints(), std::vector<Point>{{u"~", "于2008年3月5日15时入院"}})},
        {"SurgeryRecord", 2, u"手术记录", u"手术记录", u"手术记录", false, H::Template, C::AfterCreation,
         {{u"XM", "李四"}, {u"XB", "女"}, {u"BAH", "#"}, {u"CH", kBed}, {u"NL", kAge},
          {u"RYRQ", kAdmissionDay}, {u"ZD", kDiagnosis}, {u"Tab2", "仁和医院手术记录"}}},
        {"PostOpProgressNote", 3, u"术后病程", u"术后病程", u"术后病程", false, H::Continuation,
         C::AfterCreation, CommonPoints()},
        {"CriticalCaseDiscussion", 4, u"急危重病例讨论", u"急危重病例讨论", u"急危重病例讨论", false,
         H::Continuation, C::AfterCreation, {}},
        {"DeathCaseDiscussion", 5, u"死亡病例讨论", u"死亡病例讨论", u"死亡病例讨论", false,
         H::Continuation, C::Always, CommonPoints()},
        {"DeathRecord", 6, u"死亡记录", u"死亡记录", u"死亡记录", false, H::Continuation, C::Always,
         Join(CommonPoints(),
              std::vector<Point>{{u"~", "2008-3-9-11Am"}, {u"~", "于2008年3月5日入院"}})},
        {"DischargeRecordTable", 7, u"出院记录", u"出院记录", u"出院记录（表格）", false, H::Template,
         C::Always,
         {{u"Tab2", kHospital}, {u"XM", "李四"}, {u"XB", "女"}, {u"ZYH", "#"}, {u"NL", kAge},
          {u"RYRQ", kAdmissionDay}, {u"CYRQ", kDischargeDay}, {u"TS", "4天"}, {u"~", kDiagnosis}}},
        {"DischargeRecordDocument", 8, u"出院记录", u"出院记录", u"出院记录（文档）", false,
         H::Continuation, C::Always,
         Join(CommonPoints(), std::vector<Point>{{u"~", "2008-3-9-11Am出院，共住院3天。"},
                                                 {u"~", "于2008年3月5日入院"}})},
        {"AdmissionDischarge24h", 9, u"24小时出入院记录", u"24小时出入院记录", u"24小时出入院记录",
         true, H::Continuation, C::Always,
         Join(CommonPoints(), std::vector<Point>{{u"~", "于2008年3月5日入院"}})},
        {"FrontPageWestern", 10, u"首页", u"首页", u"西医首页", false, H::Template, C::Always,
         // No discharge-type record made before it: discharge date and days stay blank.
         {{u"XM", "李四"}, {u"XB", "女"}, {u"ZD", kDiagnosis}, {u"BAH", "#"}, {u"ZZ", "城关镇东街3号"},
          {u"CSRQ", "1950年1月1日"}, {u"NL", kAge}, {u"RYRQ", kAdmissionDay}, {u"CYRQ", ""},
          {u"TS", ""}, {u"Tab1", kHospital}}},
        {"FrontPageTcm", 11, u"首页", u"首页", u"中医首页", false, H::Template, C::Always,
         {{u"XM", "李四"}, {u"ZD", kDiagnosis}, {u"BAH", "#"}, {u"ZZ", "城关镇东街3号"},
          {u"ZX", "  骨断筋伤，气滞血瘀"}, {u"CSRQ", "1950年1月1日"}, {u"NL", kAge},
          {u"RYRQ", kAdmissionDay}, {u"SSMC", "腰椎间盘突出症切开复位内固定术"}, {u"Tab1", kHospital},
          {u"Tab28", "2"}}},
        {"DischargeCertificate", 12, u"出院证明", u"出院证明", u"出院证明", false, H::Template, C::Always,
         {{u"XM", "李四"}, {u"ZD", kDiagnosis}, {u"XB", "女"}, {u"NL", kAge}, {u"RYRQ", kAdmissionDay},
          {u"CYRQ", kDischargeDay}, {u"Tab2", kHospital}}},
        {"JoaScoreSheet", 13, u"JOA评分表", u"JOA评分表", u"JOA评分表", false, H::Hospital, C::Always,
         ScorePoints()},
        {"BiDiseaseScoreSheet", 14, u"痹病评分表", u"痹病评分表", u"痹病评分表", false, H::Hospital,
         C::Always, ScorePoints()},
        {"FacialPalsyScoreSheet", 15, u"面瘫评分表", u"面瘫评分表", u"面瘫评分表", false, H::Hospital,
         C::Always, ScorePoints()},
    };
    // The five custom entries follow as 16 to 20. Each is keyed, captioned and templated by the
    // same name, with the hospital name as header.
    static const char *const customNames[] = {"Custom1", "Custom2", "Custom3", "Custom4", "Custom5"};
    static const char16_t *const custom[] = {u"机动1", u"机动2", u"机动3", u"机动4", u"机动5"};
    for (int i = 0; i < 5; ++i)
        cases.push_back({customNames[i], 16 + i, custom[i], custom[i], custom[i], false, H::Hospital,
                         C::Always, ScorePoints()});
    return cases;
}

class EveryEntry : public RecordCreationTest, public ::testing::WithParamInterface<EntryCase> {};

// The tab row is hidden before creating, so the test can see that a successful creation shows it.
// The record is then reopened from disk and compared with its template for bookmark names, table
// names and first line.
TEST_P(EveryEntry, WritesItsFileTabHeaderAndFills)
{
    const EntryCase &c = GetParam();
    const QString key = QString::fromUtf16(c.key);
    const QString number = QString::number(values.currentPatient.inpatientNumber);
    const CreationEntry &entry = CreationEntries()[static_cast<std::size_t>(c.entry)];
    EXPECT_EQ(entry.templateStem, QString::fromUtf16(c.stem));
    // The entry's command string must map back to the same index.
    EXPECT_EQ(CreationEntryIndex(entry.command.toString()), c.entry);
    tabs.hide();

    ASSERT_EQ(create(c.entry), CreationResult::Created);
    // A clean creation asks nothing; if something was asked, all prompter messages are printed.
    EXPECT_TRUE(prompter.calls.isEmpty()) << S(prompter.messages().join(QLatin1Char('\n')));
    EXPECT_FALSE(tabs.isHidden());

    // File: <姓名><住院号><key>.ewd, made from the entry's template.
    const QString path = s_run->file(QStringLiteral("病历库/李四") + number + key + QStringLiteral(".ewd"));
    ASSERT_EQ(record(key), path);
    doc::EwdDocument made;
    doc::EwdDocument source;
    ASSERT_TRUE(Load(path, made));
    ASSERT_TRUE(Load(templatePath(QString::fromUtf16(c.stem)), source));
    // The made record keeps its template's structure: the same bookmarks and tables, and an
    // unchanged first body line.
    EXPECT_EQ(made.bookmarkNames(), source.bookmarkNames());
    EXPECT_EQ(made.tableNames(), source.tableNames());
    EXPECT_EQ(made.body()->firstBlock().text(), source.body()->firstBlock().text());

    // Tab: the first tab for the primary records, else appended; the current tab stays.
    const QString tab = QString::fromUtf16(c.caption) + QLatin1Char('|') + key;
    // The row starts with one 住院病历 tab. Entries 0 and 9 take tab 0, so the row holds only their
    // tab. Every other entry adds a second tab after it.
    if (c.firstTab)
        EXPECT_EQ(tabCaptions(), QStringList{tab});
    else
        EXPECT_EQ(tabCaptions(), QStringList({QStringLiteral("住院病历|住院病历"), tab}));
    EXPECT_EQ(tabs.currentIndex(), 0);

    // Page header.
    const QString header = made.header()->toPlainText();
    // ContinuationHeader builds the text with '\r' (see BirthDateAndContinuationHeader), while the
    // header read back from the document shows the break as '\n'.
    switch (c.header) {
    case Header::Template: EXPECT_EQ(header, source.header()->toPlainText()); break;
    case Header::Continuation:
        EXPECT_EQ(header, QStringLiteral("仁和医院病历续页\n姓名：李四") + QString(48, QLatin1Char(' '))
                              + QStringLiteral("住院号：") + number);
        break;
    case Header::Hospital: EXPECT_EQ(header, kHospital); break;
    }

    // Fills: every placeholder of the template is replaced, every point holds its value.
    const QString body = made.body()->toPlainText();
    // A '{' left in the body would mean a template placeholder was not replaced.
    EXPECT_FALSE(body.contains(QLatin1Char('{'))) << S(body);
    for (const Point &point : c.points) {
        const QString where = QString::fromUtf16(point.where);
        const QString value = point.value == QStringLiteral("#") ? number : point.value;
        // "~" points search the whole body, "Tab" points read cell (1,1) of the named table, and
        // anything else is a bookmark name.
        if (where.startsWith(QLatin1Char('~')))
            EXPECT_TRUE(body.contains(value)) << S(value) << " not in " << S(body);
        else if (where.startsWith(QStringLiteral("Tab")))
            EXPECT_EQ(CellText(made, where, 1, 1), value) << S(where);
        else
            EXPECT_EQ(made.bookmarkText(where), value) << S(where);
    }

    // Combos: placed after a creation unless the entry never places them.
    EXPECT_EQ(combosPlaced, c.combos == Combos::Never ? 0 : 1);
}

// While the document is not editable, nothing is written, asked or added. The combos are still
// placed once, but only for entries marked Always.
TEST_P(EveryEntry, RefusedWhileTheDocumentIsNotEditable)
{
    const EntryCase &c = GetParam();
    editable = false;
    EXPECT_EQ(create(c.entry), CreationResult::Refused);
    EXPECT_FALSE(QFile::exists(record(QString::fromUtf16(c.key))));
    EXPECT_EQ(tabCaptions(), QStringList{QStringLiteral("住院病历|住院病历")});
    EXPECT_EQ(combosPlaced, c.combos == Combos::Always ? 1 : 0);
    EXPECT_TRUE(prompter.calls.isEmpty());
}

// A second creation of the same entry either makes a numbered copy with the key suffixed "2", or
// is refused. A refusal leaves the first file byte for byte and the tab row unchanged.
TEST_P(EveryEntry, OneCopyTypesRefuseWhenTheFileExists)
{
    const EntryCase &c = GetParam();
    const CreationEntry &entry = CreationEntries()[static_cast<std::size_t>(c.entry)];
    ASSERT_EQ(create(c.entry), CreationResult::Created);
    const QByteArray first = [&] {
        QFile f(record(QString::fromUtf16(c.key)));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QStringList tabsBefore = tabCaptions();
    // Reset so that only placements made by the second creation are counted.
    combosPlaced = 0;
    if (RecordTypeOf(entry.type).copies == Copies::Numbered) {
        EXPECT_EQ(create(c.entry), CreationResult::Created);
        EXPECT_EQ(tabs.TabsGetKey(tabs.TabsGetCount() - 1), QString::fromUtf16(c.key) + QStringLiteral("2"));
        return;
    }
    EXPECT_EQ(create(c.entry), CreationResult::Refused);
    EXPECT_EQ(tabCaptions(), tabsBefore);
    QFile f(record(QString::fromUtf16(c.key)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
    EXPECT_EQ(combosPlaced, c.combos == Combos::Always ? 1 : 0);
}

// Each instance is named by the row's `name`, so a failure reads as, for example,
// AddMenu/EveryEntry.WritesItsFileTabHeaderAndFills/SurgeryRecord.
INSTANTIATE_TEST_SUITE_P(AddMenu, EveryEntry, ::testing::ValuesIn(EntryCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Date texts, discharge values, sex code

TEST_F(RecordCreationTest, ProgressNoteDateTextsByTimeOfDay)
{
    const struct {
        QTime time;
        const char16_t *ampm;   // {日期}
        const char16_t *hour;   // {入院日期}
    } cases[] = {{QTime(0, 5), u"2008-3-5-0Am", u"2008年3月5日0时"},
                 {QTime(8, 40), u"2008-3-5-8Am", u"2008年3月5日8时"},
                 {QTime(12, 5), u"2008-3-5-0Pm", u"2008年3月5日12时"},
                 {QTime(15, 20), u"2008-3-5-3Pm", u"2008年3月5日15时"},
                 {QTime(23, 59), u"2008-3-5-11Pm", u"2008年3月5日23时"}};
    for (const auto &c : cases) {
        // A new inpatient number per row gives each iteration its own record file, so the load
        // reads this iteration's record.
        values.currentPatient.inpatientNumber = ++s_nextNumber;
        values.currentPatient.admissionDateTime = QDateTime(QDate(2008, 3, 5), c.time);
        ASSERT_EQ(create(1), CreationResult::Created);
        doc::EwdDocument made;
        ASSERT_TRUE(Load(record(QStringLiteral("病程记录")), made));
        const QString body = made.body()->toPlainText();
        EXPECT_TRUE(body.contains(QString::fromUtf16(c.ampm))) << S(c.time.toString());
        EXPECT_TRUE(body.contains(QStringLiteral("于") + QString::fromUtf16(c.hour) + QStringLiteral("入院")))
            << S(c.time.toString());
        EXPECT_FALSE(body.contains(QStringLiteral("12Pm")));
    }
}

// StayDays counts whole days: 3 days and 20 hours gives 3, and the reversed order gives -3. Making
// the table form (entry 7) stores now as the discharge time and 3 as the stay in `values`.
TEST_F(RecordCreationTest, StayOfThreeDaysTwentyHoursInBothDischargeForms)
{
    EXPECT_EQ(StayDays(kAdmitted, kNow), 3);
    EXPECT_EQ(StayDays(kNow, kAdmitted), -3); // truncated toward zero
    ASSERT_EQ(create(7), CreationResult::Created);
    EXPECT_EQ(values.dischargeDateTime, kNow);
    EXPECT_EQ(values.stayDays, 3);
    doc::EwdDocument table;
    ASSERT_TRUE(Load(record(QStringLiteral("出院记录")), table));
    EXPECT_EQ(table.bookmarkText(QStringLiteral("TS")), QStringLiteral("4天"));

    // Entries 7 and 8 share a key and refuse each other, so the document form needs a new patient
    // number to be made.
    values.currentPatient.inpatientNumber = ++s_nextNumber;
    ASSERT_EQ(create(8), CreationResult::Created);
    doc::EwdDocument document;
    ASSERT_TRUE(Load(record(QStringLiteral("出院记录")), document));
    EXPECT_TRUE(document.body()->toPlainText().contains(QStringLiteral("共住院3天。")));
}

// The front page is made five days after the discharge record. It still copies that record's
// discharge date and 4天, and it leaves values.dischargeDateTime at the earlier time.
TEST_F(RecordCreationTest, WesternFrontPageTakesTheLastDischargeRecordsDateAndDays)
{
    ASSERT_EQ(create(7), CreationResult::Created);
    doc::EwdDocument discharge;
    ASSERT_TRUE(Load(record(QStringLiteral("出院记录")), discharge));
    now = kNow.addDays(5); // the front page is made later; it keeps the discharge record's values
    ASSERT_EQ(create(10), CreationResult::Created);
    doc::EwdDocument front;
    ASSERT_TRUE(Load(record(QStringLiteral("首页")), front));
    EXPECT_EQ(front.bookmarkText(QStringLiteral("CYRQ")), discharge.bookmarkText(QStringLiteral("CYRQ")));
    EXPECT_EQ(front.bookmarkText(QStringLiteral("TS")), QStringLiteral("4天"));
    EXPECT_EQ(values.dischargeDateTime, kNow);
}

// The discharge certificate (12) and the death record (6) each set the discharge time to the
// current `now`. They leave the stay days preset to 7 untouched.
TEST_F(RecordCreationTest, DischargeCertificateAndDeathRecordSetOnlyTheDate)
{
    values.stayDays = 7;
    ASSERT_EQ(create(12), CreationResult::Created);
    EXPECT_EQ(values.dischargeDateTime, kNow);
    EXPECT_EQ(values.stayDays, 7);
    now = kNow.addDays(1);
    ASSERT_EQ(create(6), CreationResult::Created);
    EXPECT_EQ(values.dischargeDateTime, kNow.addDays(1));
    EXPECT_EQ(values.stayDays, 7);
}

// Only "女" gives code 2 in Tab28. "男", "未知" and an empty sex all give 1.
TEST_F(RecordCreationTest, TcmFrontPageSexCode)
{
    for (const char16_t *sex : {u"女", u"男", u"未知", u""}) {
        values.currentPatient.inpatientNumber = ++s_nextNumber;
        values.currentPatient.patientSex = QString::fromUtf16(sex);
        ASSERT_EQ(create(11), CreationResult::Created);
        doc::EwdDocument made;
        ASSERT_TRUE(Load(record(QStringLiteral("首页")), made));
        EXPECT_EQ(CellText(made, QStringLiteral("Tab28"), 1, 1),
                  QString::fromUtf16(sex) == QStringLiteral("女") ? QStringLiteral("2") : QStringLiteral("1"));
    }
}

// The birth date is the admission year minus the age, on 1 January: 2008 − 58 gives 1950年1月1日. The
// continuation header is the hospital name with 病历续页, then '\r', the name, 48 spaces and the
// inpatient number.
TEST(RecordCreationTexts, BirthDateAndContinuationHeader)
{
    PatientInfo p;
    p.patientAge = 58;
    p.admissionDateTime = kAdmitted;
    EXPECT_EQ(BirthDateText(p), QStringLiteral("1950年1月1日"));
    const QString header = ContinuationHeader(kHospital, QStringLiteral("王五"), 7);
    EXPECT_EQ(header, QStringLiteral("仁和医院病历续页\r姓名：王五") + QString(48, QLatin1Char(' '))
                          + QStringLiteral("住院号：7"));
}

// ---------------------------------------------------------------------------------------------
// Both forms share a key; numbering; renamed captions; the primary tab

TEST_F(RecordCreationTest, DischargeFormsAndFrontPagesRefuseEachOther)
{
    // In each pair, the first entry is made and the second is refused because they share a key.
    // The row is reset each round, so a count of two means the starting tab plus the made record.
    // The refusal still places the combos once and leaves the made file byte for byte.
    const struct {
        int made, refused;
        const char16_t *key;
    } pairs[] = {{7, 8, u"出院记录"}, {8, 7, u"出院记录"}, {10, 11, u"首页"}, {11, 10, u"首页"}};
    for (const auto &pair : pairs) {
        values.currentPatient.inpatientNumber = ++s_nextNumber;
        tabs.ClearRecordTabs();
        ASSERT_EQ(create(pair.made), CreationResult::Created);
        QFile f(record(QString::fromUtf16(pair.key)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        combosPlaced = 0;
        EXPECT_EQ(create(pair.refused), CreationResult::Refused) << pair.refused;
        EXPECT_EQ(tabs.TabsGetCount(), 2);
        EXPECT_EQ(combosPlaced, 1);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

// Three surgery records are keyed 手术记录, 手术记录2 and 手术记录3, and the third is filled like the first.
// After the file for 2 is deleted, the next copy takes 2 again, because numbering follows the
// files on disk. Entries 3 and 4 number their second copy the same way.
TEST_F(RecordCreationTest, NumberedCopiesTakeTheFirstMissingNumber)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(create(2), CreationResult::Created);
    EXPECT_EQ(tabCaptions(), QStringList({"住院病历|住院病历", "手术记录|手术记录", "手术记录2|手术记录2",
                                          "手术记录3|手术记录3"}));
    doc::EwdDocument third;
    ASSERT_TRUE(Load(record(QStringLiteral("手术记录3")), third));
    EXPECT_EQ(third.bookmarkText(QStringLiteral("XM")), QStringLiteral("李四"));
    EXPECT_EQ(CellText(third, QStringLiteral("Tab2"), 1, 1), QStringLiteral("仁和医院手术记录"));

    ASSERT_TRUE(QFile::remove(record(QStringLiteral("手术记录2"))));
    ASSERT_EQ(create(2), CreationResult::Created);
    EXPECT_EQ(tabs.TabsGetKey(tabs.TabsGetCount() - 1), QStringLiteral("手术记录2"));
    for (int entry : {3, 4}) {
        ASSERT_EQ(create(entry), CreationResult::Created);
        ASSERT_EQ(create(entry), CreationResult::Created);
        const QString base = CreationEntries()[static_cast<std::size_t>(entry)].templateStem.toString();
        EXPECT_EQ(tabs.TabsGetCaption(tabs.TabsGetCount() - 1), base + QStringLiteral("2"));
        EXPECT_TRUE(QFile::exists(record(base + QStringLiteral("2"))));
    }
}

// Entries 13 to 20 are renamed. The tab shows the new caption, while the tab key and file name
// keep the record type's key.
TEST_F(RecordCreationTest, RenamedItemsCaptionTheTabButKeepTheKey)
{
    for (int entry = 13; entry <= 20; ++entry)
        captions.insert(entry, QStringLiteral("改名") + QString::number(entry));
    for (int entry = 13; entry <= 20; ++entry) {
        ASSERT_EQ(create(entry), CreationResult::Created);
        const QString key = RecordTypeOf(CreationEntries()[static_cast<std::size_t>(entry)].type).key.toString();
        EXPECT_EQ(tabs.TabsGetCaption(tabs.TabsGetCount() - 1), captions.value(entry));
        EXPECT_EQ(tabs.TabsGetKey(tabs.TabsGetCount() - 1), key);
        EXPECT_TRUE(QFile::exists(record(key)));
    }
}

// The callback below is wired into CreateRecord through mayLeaveShownRecord, and counts how often
// it is consulted. Its save function writes the component's document to the file of the tab that
// is current when the question is asked.
TEST_F(RecordCreationTest, TwentyFourHourRecordTakesTheFirstTabAndOpensWhenItIsCurrent)
{
    // The shown record is asked about exactly as the main window asks, saved under its own tab.
    RecordCreationContext asking = context();
    int asked = 0;
    asking.mayLeaveShownRecord = [&] {
        ++asked;
        const ShownRecord shown{component.isModified(), true, [&] {
                                    return bool(doc::saveEwdFile(record(tabs.currentKey()),
                                                                 component.document()));
                                }};
        return MayLeaveShownRecord(shown, &prompter, nullptr);
    };
    // With no admission record yet, entry 0 consults the callback once, and the new record is
    // shown in the component. Nothing was typed, so no question is put to the user.
    ASSERT_EQ(CreateRecord(asking, 0), CreationResult::Created); // no admission record yet: shown at once
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(prompter.messages().isEmpty()); // nothing typed: nothing to ask
    doc::EwdDocument admissionFile;
    ASSERT_TRUE(Load(record(QStringLiteral("住院病历")), admissionFile));
    const QString admission = component.body()->toPlainText();
    EXPECT_EQ(admission, admissionFile.body()->toPlainText());
    EXPECT_FALSE(admission.isEmpty());
    // Appending the progress note does not consult the callback and leaves the shown admission
    // record as it is.
    ASSERT_EQ(CreateRecord(asking, 1), CreationResult::Created);
    EXPECT_EQ(component.body()->toPlainText(), admission); // appended: the shown record stays
    EXPECT_EQ(asked, 1);                                   // and nothing replaced it

    // Typed into the admission record: 取消 keeps it and makes nothing.
    QTextCursor(component.body()).insertText(QStringLiteral("新写的主诉"));
    const QString typed = component.body()->toPlainText();
    prompter.messageAnswers = {Prompter::Answer::Cancel};
    // With typed text, entry 9 asks whether to save. The answer Cancel returns Refused, writes no
    // 24-hour file, and keeps both the typed text and the first tab.
    ASSERT_EQ(CreateRecord(asking, 9), CreationResult::Refused);
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].text, QStringLiteral("病历已修改，是否保存？"));
    EXPECT_EQ(prompter.calls[0].icon, Prompter::Icon::Information);
    EXPECT_EQ(prompter.calls[0].buttons, Prompter::Buttons::SaveDiscardCancel);
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("24小时出入院记录"))));
    EXPECT_EQ(component.body()->toPlainText(), typed);
    EXPECT_EQ(tabs.TabsGetKey(0), QStringLiteral("住院病历"));

    // 保存: the typed text goes into the admission record, then the 24-hour record takes its tab.
    prompter.messageAnswers = {Prompter::Answer::Save};
    // The answer Save first writes the typed text into the admission file. The 24-hour record then
    // replaces tab 0 and is shown unmodified, while the progress note's tab stays second.
    ASSERT_EQ(CreateRecord(asking, 9), CreationResult::Created);
    doc::EwdDocument savedAdmission;
    ASSERT_TRUE(Load(record(QStringLiteral("住院病历")), savedAdmission));
    EXPECT_EQ(savedAdmission.body()->toPlainText(), typed);
    EXPECT_EQ(tabCaptions(), QStringList({"24小时出入院记录|24小时出入院记录", "病程记录|病程记录"}));
    doc::EwdDocument made;
    ASSERT_TRUE(Load(record(QStringLiteral("24小时出入院记录")), made));
    EXPECT_EQ(component.body()->toPlainText(), made.body()->toPlainText());
    EXPECT_FALSE(component.isModified());
}

// When tab 1 is current, entry 9 still replaces tab 0. It leaves the current index at 1 and does
// not touch the text being written in the shown document.
TEST_F(RecordCreationTest, PrimaryRecordIntoAFirstTabThatIsNotCurrentLeavesTheShownRecord)
{
    tabs.AppendRecordTab(QStringLiteral("病程记录"), QStringLiteral("病程记录"));
    tabs.setCurrentIndex(1);
    showRecordOfFirstTab(QStringLiteral("正在书写的病程"));
    ASSERT_EQ(create(9), CreationResult::Created);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(tabs.TabsGetKey(0), QStringLiteral("24小时出入院记录"));
    EXPECT_EQ(component.body()->toPlainText(), QStringLiteral("正在书写的病程"));
}

// Appending four records keeps the shown body, its modified flag and the current tab.
TEST_F(RecordCreationTest, AppendingKeepsTheShownRecordAndItsUnsavedChanges)
{
    showRecordOfFirstTab(QStringLiteral("未保存的住院病历修改"));
    ASSERT_TRUE(component.isModified());
    for (int entry : {1, 2, 6, 12})
        ASSERT_EQ(create(entry), CreationResult::Created);
    EXPECT_EQ(component.body()->toPlainText(), QStringLiteral("未保存的住院病历修改"));
    EXPECT_TRUE(component.isModified());
    EXPECT_EQ(tabs.currentIndex(), 0);
}

// Five appended records make six tabs, and the combos stay at y 36. The seventh tab, made through
// entry 1, still leaves them because that entry never places. A refused second 死亡记录 (entry 6) does
// place, and with seven tabs the combos move to y 4.
TEST_F(RecordCreationTest, SeventhTabMovesTheCombosExceptThroughTheFirstProgressNote)
{
    for (int entry : {2, 3, 4, 5, 6}) // five appended: six tabs
        ASSERT_EQ(create(entry), CreationResult::Created);
    EXPECT_EQ(zoom.y(), 36);
    ASSERT_EQ(create(1), CreationResult::Created); // seventh tab, but this entry never places
    EXPECT_EQ(zoom.y(), 36);
    EXPECT_EQ(create(6), CreationResult::Refused); // refused 死亡记录 places by the count
    EXPECT_EQ(zoom.y(), 4);
    EXPECT_EQ(prescriptions.y(), 4);
}

// ---------------------------------------------------------------------------------------------
// Failures: told, nothing changed

TEST_F(RecordCreationTest, MissingTemplateCreatesNothing)
{
    // With no templates in the run directory, creation returns Failed. The user is told once with
    // the template's name, and no file, tab or combo placement follows.
    TestRunDir empty;
    values.runDirectory = empty.path();
    ASSERT_EQ(create(1), CreationResult::Failed);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith(QStringLiteral("格式模板“病程记录”无法打开，病历未添加。")));
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("病程记录"))));
    EXPECT_EQ(tabs.TabsGetCount(), 1);
    EXPECT_EQ(combosPlaced, 0);
}

// The discharge time and stay days stay unset when the template is missing. They are therefore
// written only after a record has actually been made.
TEST_F(RecordCreationTest, DischargeValuesStayWhenTheRecordIsNotMade)
{
    TestRunDir empty;
    values.runDirectory = empty.path();
    ASSERT_EQ(create(7), CreationResult::Failed);
    EXPECT_FALSE(values.dischargeDateTime.isValid());
    EXPECT_EQ(values.stayDays, 0);
}

// A name containing "..", "/" or "\\" returns Failed with a single message each time. No .ewd file
// appears directly in the run directory, which is one level above the 病历库 folder where records go.
TEST_F(RecordCreationTest, NameThatWouldLeaveTheRecordFolderCreatesNothing)
{
    for (const char16_t *name : {u"../李四", u"李/四", u"李\\四"}) {
        values.currentPatient.patientName = QString::fromUtf16(name);
        prompter.clear();
        EXPECT_EQ(create(2), CreationResult::Failed) << S(QString::fromUtf16(name));
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("病人姓名含有不能用于文件名的字符，病历未添加。")});
    }
    EXPECT_EQ(tabs.TabsGetCount(), 1);
    EXPECT_TRUE(QDir(s_run->path()).entryList({QStringLiteral("*.ewd")}, QDir::Files).isEmpty());
}

// A template of its own, with four two-character bookmarks at offsets 0, 3, 6 and 9 of "姓名 性别 出院
// 天数". The TCM front page fills XM. It leaves XB, CYRQ and TS holding the template's text even
// though a discharge time and stay are set.
TEST_F(RecordCreationTest, TcmFrontPageLeavesTheSexAndDischargePointsOfItsTemplate)
{
    TestRunDir own;
    values.runDirectory = own.path();
    doc::EwdDocument templ;
    QTextCursor(templ.body()).insertText(QStringLiteral("姓名 性别 出院 天数"));
    ASSERT_TRUE(templ.setBookmark(QStringLiteral("XM"), 0, 2));
    ASSERT_TRUE(templ.setBookmark(QStringLiteral("XB"), 3, 5));
    ASSERT_TRUE(templ.setBookmark(QStringLiteral("CYRQ"), 6, 8));
    ASSERT_TRUE(templ.setBookmark(QStringLiteral("TS"), 9, 11));
    ASSERT_TRUE(doc::saveEwdFile(templatePath(QStringLiteral("中医首页")), templ));
    values.dischargeDateTime = kNow;
    values.stayDays = 3;
    ASSERT_EQ(create(11), CreationResult::Created);
    doc::EwdDocument made;
    ASSERT_TRUE(Load(record(QStringLiteral("首页")), made));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("XM")), QStringLiteral("李四"));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("XB")), QStringLiteral("性别"));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("CYRQ")), QStringLiteral("出院"));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("TS")), QStringLiteral("天数"));
}

} // namespace
