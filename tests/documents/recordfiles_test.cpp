// Record types, record file names and numbering, the tab row and the date texts.
#include "recordfiles.h"
#include "recordtabs.h"
#include "recordtypes.h"
#include "recoverycopy.h"

#include "datetext.h"
#include "programvalues.h"
#include "testrundir.h"
#include "wardrun.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <set>

using namespace corvalen;
using corvalen::test::S;
using corvalen::test::TestRunDir;

namespace {

TEST(RecordFileName, NameNumberAndKeyInTheRecordLibrary)
{
    // The path is the run folder, the library folder, then name, number and key joined with no
    // separator, plus .ewd; for example 李娜 + 1024 + 病程记录 gives 李娜1024病程记录.ewd.
    EXPECT_EQ(RecordFileName(QStringLiteral("/run"), QStringLiteral("李娜"), 1024, QStringLiteral("病程记录")),
              QStringLiteral("/run/病历库/李娜1024病程记录.ewd"));
    EXPECT_EQ(RecordFileName(QStringLiteral("/run"), QStringLiteral("李娜"), 7, QStringLiteral("手术记录2")),
              QStringLiteral("/run/病历库/李娜7手术记录2.ewd"));
    EXPECT_EQ(SampleCaseFileName(QStringLiteral("/run"), QStringLiteral("示例"), 1, QStringLiteral("首页")),
              QStringLiteral("/run/模板库/示例1首页.ewd"));
    // A format template file has no patient name or number, only its title, and sits in its own
    // folder.
    EXPECT_EQ(FormatTemplateFileName(QStringLiteral("/run"), QStringLiteral("出院记录（表格）")),
              QStringLiteral("/run/格式模板/出院记录（表格）.ewd"));
}

TEST(RecordFileName, RefusesNamesThatWouldLeaveTheFolder)
{
    // A name with a NUL character inside it must be refused like the names with path separators or
    // parent steps.
    const QString nul = QStringLiteral("李") + QChar(0) + QStringLiteral("娜");
    // Each name is used as the patient name and must give an empty string instead of a path; the
    // name is printed so a failure shows which case broke.
    for (const QString &name : {QStringLiteral("../李娜"), QStringLiteral("a/b"), QStringLiteral("..\\x"), nul})
        EXPECT_EQ(RecordFileName(QStringLiteral("/run"), name, 1, QStringLiteral("住院病历")), QString())
            << name.toStdString();
    // The key is checked as well as the patient name.
    EXPECT_EQ(RecordFileName(QStringLiteral("/run"), QStringLiteral("李娜"), 1, QStringLiteral("/../x")),
              QString());
    EXPECT_EQ(FormatTemplateFileName(QStringLiteral("/run"), QStringLiteral("../首页")), QString());
    EXPECT_FALSE(IsPlainFileName(QStringLiteral(".")));
    EXPECT_FALSE(IsPlainFileName(QStringLiteral("..")));
    EXPECT_FALSE(IsPlainFileName(QString()));
    // Leading dots are allowed when more follows; only ".", ".." and the empty name are refused
    // here.
    EXPECT_TRUE(IsPlainFileName(QStringLiteral("..李娜1住院病历.ewd")));
}

// A seven-digit number uses part of the length allowance, so the boundary found here holds for
// that number and any shorter one.
TEST(RecordFileName, EveryRecordOfALongNameCanStillBeSaved)
{
    // The boundary is found by writing: the longest name that is said to fit saves every record
    // name atomically, and its recovery copy, the next longer one is refused.
    TestRunDir run;
    ASSERT_TRUE(QDir().mkpath(run.file(QStringLiteral("病历库"))));
    const int number = 1234567;
    int longest = 0;
    // Lengths grow from 1 until RecordFileNamesFit first refuses or 120 is reached; longest keeps
    // the last length that fitted.
    for (int length = 1; length < 120 && RecordFileNamesFit(run.path(), QString(length, QChar(u'李')), number); ++length)
        longest = length;
    // A limit this low would forbid ordinary long names, so the check must not refuse too early.
    ASSERT_GT(longest, 40);
    // The check has one boundary: a name one character longer is refused.
    EXPECT_FALSE(RecordFileNamesFit(run.path(), QString(longest + 1, QChar(u'李')), number));
    const QString name(longest, QChar(u'李'));
    for (const RecordTypeInfo &type : RecordTypes()) {
        // Numbered types get a three-digit copy suffix, so the longest key of each type is tried
        // and not only the base key.
        const QString key = type.key.toString() + (type.copies == Copies::Numbered ? QStringLiteral("999") : QString());
        const QString path = RecordFileName(run.path(), name, number, key);
        // The recovery copy's path is longer than the record's, so it is written too; QSaveFile
        // writes a temporary file and renames it on commit, so each name must also work
        // atomically.
        for (const QString &written : {path, RecoveryCopyPath(path)}) {
            QSaveFile file(written);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << S(key) << " " << S(file.errorString());
            file.write("x");
            EXPECT_TRUE(file.commit()) << S(written);
        }
    }
}

TEST(NextRecordKey, FirstMissingCopyNumber)
{
    TestRunDir run;
    // Only the file's existence matters, so an empty file is enough.
    const auto touch = [&](const QString &key) {
        QFile f(RecordFileName(run.path(), QStringLiteral("王芳"), 305, key));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const auto next = [&] { return NextRecordKey(run.path(), QStringLiteral("王芳"), 305, QStringLiteral("手术记录")); };
    EXPECT_EQ(next(), QStringLiteral("手术记录"));
    touch(QStringLiteral("手术记录2"));
    EXPECT_EQ(next(), QStringLiteral("手术记录")); // the base copy is missing
    touch(QStringLiteral("手术记录"));
    touch(QStringLiteral("手术记录3"));
    // The base, 2 and 3 exist, so 4 is the first free number.
    EXPECT_EQ(next(), QStringLiteral("手术记录4"));
    QFile::remove(RecordFileName(run.path(), QStringLiteral("王芳"), 305, QStringLiteral("手术记录2")));
    // Removing copy 2 makes it the first gap again, although copy 3 still exists.
    EXPECT_EQ(next(), QStringLiteral("手术记录2"));
}

TEST(RecordTypeCatalogue, TablesAgreeWithEachOther)
{
    ASSERT_EQ(RecordTypes().size(), 19u);
    ASSERT_EQ(CreationEntries().size(), 21u);
    ASSERT_EQ(TemplateEntries().size(), 24u);
    ASSERT_EQ(ConfigurationRows().size(), 22u);
    // Each record type sits at the index equal to its enum value, so that value can serve as its
    // index.
    for (std::size_t i = 0; i < RecordTypes().size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(RecordTypes()[i].type), i);
    std::set<int> rows;
    for (const ConfigurationRow &row : ConfigurationRows()) {
        rows.insert(row.row);
        // Rows from 15 up are titled, and a row is titled exactly when its creation entry's record
        // type is renamable.
        EXPECT_EQ(row.titled, row.row >= 15);
        const CreationEntry &entry = CreationEntries()[static_cast<std::size_t>(row.creationEntry)];
        EXPECT_EQ(RecordTypeOf(entry.type).renamable, row.titled);
        // A titled row's template entry takes its title from the same creation entry and has that
        // record type's key as its stem.
        if (row.titled) {
            const TemplateEntry &t = TemplateEntries()[static_cast<std::size_t>(row.templateEntry)];
            EXPECT_EQ(t.titleFromCreation, row.creationEntry);
            EXPECT_EQ(t.stem, RecordTypeOf(entry.type).key);
        }
    }
    // 22 distinct row numbers from 22 rows means no row number repeats.
    EXPECT_EQ(rows.size(), 22u);
    EXPECT_EQ(ConfigurationRowName(7), QStringLiteral("选择框7"));
    // Every renamable tab caption comes from the "添加" item of the same key.
    for (const TabListing &step : RecordTabListing())
        if (step.captionFromCreation >= 0)
            EXPECT_EQ(RecordTypeOf(CreationEntries()[static_cast<std::size_t>(step.captionFromCreation)].type).key,
                      step.key);
    EXPECT_EQ(RecordTypeOf(RecordType::AdmissionDischarge24hRecord).key, kAdmissionDischarge24hKey);
    EXPECT_EQ(CreationEntries()[9].caption, QStringLiteral("24小时入出院记录"));
    EXPECT_EQ(TemplateEntries()[3].title, QStringLiteral("女住院病历[中医]"));
    EXPECT_EQ(TemplateEntries()[0].title, QStringLiteral("男住院病历【西医】"));
}

TEST(RecordTabRow, KeepsOneTabAndNeverSelectsByItself)
{
    // A new row already holds one tab, whose caption and key are both 住院病历.
    RecordTabRow tabs;
    int changes = 0;
    QObject::connect(&tabs, &RecordTabRow::recordTabChanged, [&] { ++changes; });
    ASSERT_EQ(tabs.TabsGetCount(), 1);
    EXPECT_EQ(tabs.TabsGetCaption(0), QStringLiteral("住院病历"));
    EXPECT_EQ(tabs.TabsGetKey(0), QStringLiteral("住院病历"));
    tabs.AppendRecordTab(QStringLiteral("腰椎JOA"), QStringLiteral("JOA评分表"));
    tabs.AppendRecordTab(QStringLiteral("首页"), QStringLiteral("首页"));
    // Appending tabs leaves the selection where it was.
    EXPECT_EQ(tabs.currentIndex(), 0);
    tabs.setCurrentIndex(2); // as a click does
    // Only this selection emits recordTabChanged; the count stays 1 to the end, so removing,
    // renaming and clearing never emit it.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tabs.currentKey(), QStringLiteral("首页"));
    tabs.RemoveCurrentRecordTab();
    EXPECT_EQ(tabs.TabsGetCount(), 2);
    // With no key given only the first tab's caption changes.
    tabs.SetPrimaryRecordTab(QStringLiteral("示例"), std::nullopt); // captions only
    EXPECT_EQ(tabs.TabsGetKey(0), QStringLiteral("住院病历"));
    // Clearing leaves just the first tab, selected, keeping the caption set above.
    tabs.ClearRecordTabs();
    EXPECT_EQ(tabs.TabsGetCount(), 1);
    EXPECT_EQ(tabs.currentIndex(), 0);
    // The last tab is never removed: the count stays 1.
    tabs.RemoveCurrentRecordTab();
    EXPECT_EQ(tabs.TabsGetCount(), 1);
    EXPECT_EQ(tabs.TabsGetCaption(0), QStringLiteral("示例"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(DocumentCombosTop(6), 36);
    EXPECT_EQ(DocumentCombosTop(7), 4);
    // At 100 the combo shows its label instead of a number; any other zoom shows the number.
    EXPECT_EQ(ZoomComboText(100), QStringLiteral("显示比例"));
    EXPECT_EQ(ZoomComboText(75), QStringLiteral("75"));
}

TEST(DateTexts, OneFormForEveryDate)
{
    const QDateTime at(QDate(2008, 3, 5), QTime(15, 20, 7));
    // Month and day have no leading zeros, while the time keeps two digits for each part.
    EXPECT_EQ(DateText(at.date()), QStringLiteral("2008年3月5日"));
    EXPECT_EQ(DateTimeText(at), QStringLiteral("2008年3月5日 15:20:07"));
    EXPECT_EQ(DatePartText(at), QStringLiteral("2008年3月5日"));
    EXPECT_EQ(DateHourText(QDateTime(QDate(2008, 3, 5), QTime(8, 40))), QStringLiteral("2008年3月5日8时"));
    EXPECT_EQ(MonthPartText(at), QStringLiteral("3月"));
    // An invalid date-time gives an empty text.
    EXPECT_EQ(DatePartText(QDateTime()), QString());
    const struct {
        int hour, minute;
        const char *text;
    } cases[] = {{15, 20, "2008-3-5-3Pm"}, {12, 5, "2008-3-5-0Pm"}, {0, 5, "2008-3-5-0Am"},
                 {23, 59, "2008-3-5-11Pm"}, {11, 59, "2008-3-5-11Am"}};
    for (const auto &c : cases)
        EXPECT_EQ(AmPmDateText(QDateTime(QDate(2008, 3, 5), QTime(c.hour, c.minute))), QString::fromUtf8(c.text));
}

} // namespace
