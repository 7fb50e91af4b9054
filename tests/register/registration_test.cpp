// Registration and the disease-name window on installed run directories: the number look-ups across
// the three patient tables, the checks that keep a refused registration from storing anything, the
// stored row, the admission record from the template that sex and format choose, and the disease
// names with quotes and repeats.
#include "diseaselistwindow.h"
#include "patientregisterwindow.h"

#include "namecollisions.h"

#include "database.h"
#include "datetext.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "recordcreation.h"
#include "recordfiles.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "templatesource.h"
#include "tablecelltext.h"
#include "testrundir.h"
#include "wardrun.h"
#include "readonlydir.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextTable>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace corvalen;
using corvalen::test::ScriptedPrompter;
using corvalen::test::CellText;
using corvalen::test::S;
using corvalen::test::TestRunDir;

namespace {

const QString kRegistered = QStringLiteral("病人登记成功");
// InvalidFieldStoresNothing appends \r\n and the field's own problem text to this message.
const QString kFailed = QStringLiteral("病人登记失败\r\n请正确填写一般信息。");
const QString kNotWritable = QStringLiteral("数据库无法写入，病人未登记。");
const QString kDuplicate = QStringLiteral("你输入的住院号与以往重复。\r\n\r\n    请检查后重新输入！");
const QString kNoNumber =
    QStringLiteral("必须输入住院号，否则无法检索病历！\r\n\r\n若无住院号可随便输入数字，办理手续后记着修改！");
// The expected texts derive from this time: 入院日期 2008-03-05 08:40:00, 日期部分 2008年3月5日, 月部分 3月, and
// 2008年3月5日8时 in the admission record's bookmarks.
const QDateTime kAdmitted(QDate(2008, 3, 5), QTime(8, 40));

// Installs a fresh run directory without signing in and points values at it, the prompter and the
// settings. Tests then read and change its databases directly through the helpers below.
class RunDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed installation stops the test and prints installError.
        ASSERT_TRUE(run.install()) << S(run.installError());
        values.runDirectory = run.path();
        values.hospitalName = QStringLiteral("仁和医院");
        values.prompter = &prompter;
        values.settings = &settings;
    }
    QString library() const { return run.file(QStringLiteral("库.mdb")); }

    /** Rows of `table` as "field=value" texts of `fields`, in stored order. */
    QStringList rows(const QString &table, const QStringList &fields) const
    {
        DbConnection connection;
        EXPECT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        EXPECT_EQ(DbOpenTable(set, table), 1);
        QStringList out;
        DbMoveFirst(set);
        for (int i = 0; i < recordCount(set); ++i) {
            QStringList parts;
            for (const QString &field : fields)
                parts << set.value(field).toString();
            // Values are joined with '|', so a row with 住院号 42 and 姓名 李四 reads "42|李四".
            out << parts.join(QLatin1Char('|'));
            DbMoveNext(set);
        }
        return out;
    }
    /** Runs a statement of the test's own on 库.mdb (triggers that make a write fail). */
    void execute(const QString &sql)
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        QString error;
        ASSERT_TRUE(DbExecute(connection, sql, {}, &error)) << S(error);
    }
    // Adds a row to the table of run.file(database) with one field written and asserts each step.
    // An Int QVariant goes through DbWriteInt and any other through DbWriteText, so QString() is
    // written as empty text.
    void addRow(const QString &database, const QString &table, const QString &field, const QVariant &value)
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, run.file(database), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, table), 1);
        ASSERT_EQ(DbAddNew(set), 1);
        if (value.typeId() == QMetaType::Int)
            ASSERT_EQ(DbWriteInt(set, field, value.toInt()), 1);
        else
            ASSERT_EQ(DbWriteText(set, field, value.toString()), 1);
        ASSERT_EQ(DbUpdate(set), 1);
    }

    TestRunDir run;
    ScriptedPrompter prompter;
    Settings settings;
    ProgramValues values;
};

// ---------------------------------------------------------------------------------------------
// Registration

class RegistrationTest : public RunDirTest {
protected:
    // Builds the format templates from the source tree into the run directory, requiring at least
    // one to be made, and adds 张医生 and 王医生 to 主管医生 in that order.
    void SetUp() override
    {
        RunDirTest::SetUp();
        QString error;
        ASSERT_GT(BuildMissingFormatTemplates(QStringLiteral(CORVALEN_SOURCE_DIR "/templates/格式模板"),
                                              run.file(QStringLiteral("格式模板")), &error),
                  0)
            << S(error);
        addRow(QStringLiteral("库.mdb"), QStringLiteral("主管医生"), QStringLiteral("医生姓名"),
               QStringLiteral("张医生"));
        addRow(QStringLiteral("库.mdb"), QStringLiteral("主管医生"), QStringLiteral("医生姓名"),
               QStringLiteral("王医生"));
    }

    // Each call replaces window and destroys the one before, so a loop can open a fresh form on
    // every pass. The hooks use the program's own admission-record writer, key and name-fit
    // checks, and count list refreshes in refreshed.
    PatientRegisterWindow &open()
    {
        PatientRegisterHooks hooks;
        hooks.writeAdmissionRecord = &WriteAdmissionRecord;
        hooks.recordKeys = &PatientRecordKeys;
        hooks.recordNamesFit = &RecordFileNamesFit;
        hooks.showInHospitalPatients = [this] { ++refreshed; };
        // The window gets the address of western, so a test can set it beforehand and read
        // afterwards what the window left in it.
        hooks.useWesternAdmissionFormat = &western;
        window = std::make_unique<PatientRegisterWindow>(values, std::move(hooks));
        return *window;
    }
    template <typename T> T *get(const char16_t *name) const
    {
        T *w = window->findChild<T *>(QString::fromUtf16(name));
        EXPECT_NE(w, nullptr) << S(QString::fromUtf16(name));
        return w;
    }
    /** Types a complete, valid registration; tests change single fields after. */
    void type(const QString &number, const QString &name = QStringLiteral("李四"),
              const QString &sex = QStringLiteral("女"))
    {
        get<QLineEdit>(u"编辑框1")->setText(name);
        get<QLineEdit>(u"编辑框2")->setText(QStringLiteral("58"));
        get<QComboBox>(u"组合框2")->setEditText(sex);
        get<QLineEdit>(u"编辑框5")->setText(QStringLiteral("12"));
        // The number is typed as text, so leading zeros and full-width digits reach the window as
        // given.
        get<QLineEdit>(u"编辑框3")->setText(number);
        get<QDateTimeEdit>(u"日期框1")->setDateTime(kAdmitted);
        get<QComboBox>(u"组合框3")->setEditText(QStringLiteral("张医生"));
        get<QLineEdit>(u"编辑框4")->setText(QStringLiteral("城关镇东街3号"));
        get<QComboBox>(u"组合框1")->setEditText(QStringLiteral("腰椎间盘突出症"));
    }
    void press() { get<QPushButton>(u"登记按钮")->click(); }
    QString admissionRecord(const QString &name, int number) const
    {
        // Builds the path by hand from name, number and 住院病历.ewd, so the test checks the naming
        // instead of reusing RecordFileName.
        return run.file(QStringLiteral("病历库/") + name + QString::number(number) + QStringLiteral("住院病历.ewd"));
    }
    QStringList stored() const
    {
        return rows(QStringLiteral("在院病人"),
                    {"住院号", "姓名", "性别", "年龄", "住址", "诊断", "入院日期", "日期部分", "月部分",
                     "床号", "主管医生"});
    }
    // Sets 选中 on the 选择框1 row of mbk.mdb's 修改 table. SexAndFormatChooseTheAdmissionTemplate shows
    // that this row chooses the western or the TCM template.
    void setWesternRow(bool selected)
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, run.file(QStringLiteral("mbk.mdb")), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("修改")), 1);
        ASSERT_EQ(DbFind(set, Criterion::equals(QStringLiteral("名称"), QStringLiteral("选择框1"))), 1);
        ASSERT_EQ(DbWriteBool(set, QStringLiteral("选中"), selected), 1);
        ASSERT_EQ(DbUpdate(set), 1);
    }

    std::unique_ptr<PatientRegisterWindow> window;
    int refreshed = 0;
    bool western = false;
};

TEST_F(RegistrationTest, WindowControlsAndLists)
{
    PatientRegisterWindow &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("病史采集"));
    EXPECT_EQ(w.size(), QSize(368, 302));
    auto *doctors = get<QComboBox>(u"组合框3");
    // Only the two doctors added in SetUp are listed, in the order they were added, and the
    // diagnosis box has one entry per stored row of 疾病名称.
    ASSERT_EQ(doctors->count(), 2);
    EXPECT_EQ(doctors->itemText(0), QStringLiteral("张医生"));
    EXPECT_EQ(doctors->itemText(1), QStringLiteral("王医生"));
    EXPECT_EQ(get<QComboBox>(u"组合框1")->count(), rows(QStringLiteral("疾病名称"), {"疾病名称"}).size());
    auto *sex = get<QComboBox>(u"组合框2");
    EXPECT_EQ(sex->count(), 2);
    EXPECT_EQ(sex->itemText(0), QStringLiteral("男"));
    EXPECT_EQ(sex->itemText(1), QStringLiteral("女"));
    for (const char16_t *name : {u"编辑框1", u"编辑框2", u"编辑框3", u"编辑框4", u"编辑框5"})
        EXPECT_TRUE(get<QLineEdit>(name)->text().isEmpty());
    EXPECT_TRUE(sex->currentText().isEmpty());
    EXPECT_EQ(get<QPushButton>(u"登记按钮")->text(), QStringLiteral("确定录入"));
    EXPECT_EQ(get<QWidget>(u"编辑框3")->geometry(), QRect(280, 96, 64, 20));
}

TEST_F(RegistrationTest, StoresTheRowAndWritesTheAdmissionRecord)
{
    open();
    type(QStringLiteral("0042"));
    press();
    EXPECT_EQ(prompter.messages(), QStringList{kRegistered});
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(refreshed, 1);
    // The typed 0042 is stored as 42. Age and bed are stored as numbers, and the three date texts
    // derive from kAdmitted.
    EXPECT_EQ(stored(), QStringList{QStringLiteral("42|李四|女|58|城关镇东街3号|腰椎间盘突出症|"
                                                   "2008-03-05 08:40:00|2008年3月5日|3月|12|张医生")});

    // Leading zeros: the file carries the stored number, so selecting the patient finds it.
    doc::EwdDocument made;
    ASSERT_TRUE(doc::loadEwdFile(admissionRecord(QStringLiteral("李四"), 42), made));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("姓名")), QStringLiteral("李四"));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("年龄")), QStringLiteral("58岁"));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("性别")), QStringLiteral("女"));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("住址")), QStringLiteral("城关镇东街3号"));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("入院日期")), QStringLiteral("2008年3月5日8时"));
    EXPECT_EQ(made.bookmarkText(QStringLiteral("采集时间")), QStringLiteral("2008年3月5日8时"));
    EXPECT_EQ(CellText(made, QStringLiteral("Tab7"), 2, 4), QStringLiteral("腰椎间盘突出症"));
    EXPECT_EQ(CellText(made, QStringLiteral("Tab2"), 1, 1), QStringLiteral("仁和医院"));
    EXPECT_EQ(CellText(made, QStringLiteral("Tab3"), 1, 1), QStringLiteral("仁和医院病历续页"));
    // The header cell keeps the number as typed, 0042, with 48 spaces between the name part and
    // the number part.
    EXPECT_EQ(CellText(made, QStringLiteral("Tab5"), 1, 1),
              QStringLiteral("姓名：李四") + QString(48, QLatin1Char(' ')) + QStringLiteral("住院号：0042"));
    // No {诊断} placeholder is left in the body.
    EXPECT_FALSE(made.body()->toPlainText().contains(QStringLiteral("{诊断}")));
    EXPECT_TRUE(western); // the new installation's 修改 row 1
}

TEST_F(RegistrationTest, NumberPresentInAnyTableIsRefused)
{
    // Each pass adds a row to one table and expects registering that number to be refused with
    // kDuplicate. The refusal leaves 在院病人 and the record library unchanged, does not accept the
    // dialog and does not refresh the list.
    for (const char16_t *table : {u"出院病人", u"待结病人", u"在院病人"}) {
        const int number = 500 + static_cast<int>(rows(QStringLiteral("在院病人"), {"住院号"}).size());
        addRow(QStringLiteral("库.mdb"), QString::fromUtf16(table), QStringLiteral("住院号"), number);
        const QStringList before = stored();
        prompter.clear();
        refreshed = 0;
        open();
        type(QString::number(number));
        press();
        EXPECT_EQ(prompter.messages(), QStringList{kDuplicate}) << S(QString::fromUtf16(table));
        EXPECT_EQ(stored(), before);
        EXPECT_FALSE(QFile::exists(admissionRecord(QStringLiteral("李四"), number)));
        EXPECT_NE(window->result(), QDialog::Accepted);
        EXPECT_EQ(refreshed, 0);
    }
}

TEST_F(RegistrationTest, ANumberTableThatCannotBeReadStopsTheRegistration)
{
    // Unread, 出院病人 has not shown that the number is new: registering would risk a second patient
    // under a discharged patient's number.
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, run.file(QStringLiteral("库.mdb")), QString()), 1);
        ASSERT_TRUE(DbExecute(connection, QStringLiteral("DROP TABLE 出院病人")));
    }
    open();
    type(QStringLiteral("77"));
    press();
    // The message names the database and the reason its tables could not be read, then says the
    // patient was not registered.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("数据库 库.mdb 已损坏或无法读取：文件中没有本程序的表，不是本程序的数据库"
                                         "\r\n病人未登记。")});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(QFile::exists(admissionRecord(QStringLiteral("李四"), 77)));
    EXPECT_NE(window->result(), QDialog::Accepted);
}

class RegistrationCollision : public RegistrationTest,
                              public ::testing::WithParamInterface<corvalen::test::NameCollision> {};

INSTANTIATE_TEST_SUITE_P(Pairs, RegistrationCollision, ::testing::ValuesIn(corvalen::test::NameCollisions()),
                         corvalen::test::NameCollisionName);

// Registering the second of a pair would overwrite the first's admission record and hand her his files.
TEST_P(RegistrationCollision, TextOfAnotherPatientIsRefusedAndNothingIsWritten)
{
    const corvalen::test::NameCollision &c = GetParam();
    // The other patient's admission record holds "theirs", and that must survive both outcomes.
    ASSERT_NO_FATAL_FAILURE(corvalen::test::SeedTheOtherPatient(run.path(), library(), c));
    const QStringList before = stored();
    open();
    type(QString::number(c.number), c.name);
    press();
    EXPECT_EQ(corvalen::test::TheirAdmissionRecord(run.path(), c), "theirs");
    // c.refused picks the expected outcome: a refused pair stores nothing and gets the
    // file-collision message, while any other pair registers and gets its own record.
    if (c.refused) {
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("病历库中已有该姓名和住院号的病历文件，请检查姓名和住院号。")});
        EXPECT_EQ(stored(), before);
        EXPECT_NE(window->result(), QDialog::Accepted);
    } else {
        EXPECT_EQ(prompter.messages(), QStringList{kRegistered});
        EXPECT_TRUE(QFileInfo::exists(admissionRecord(c.name, c.number)));
    }
}

TEST_F(RegistrationTest, EmptyNumberIsRefusedWithItsOwnMessage)
{
    open();
    type(QString());
    press();
    // An empty number gets kNoNumber alone, without the kFailed prefix, and the list is not
    // refreshed.
    EXPECT_EQ(prompter.messages(), QStringList{kNoNumber});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(refreshed, 0);
}

TEST_F(RegistrationTest, InvalidFieldStoresNothing)
{
    // The message names the field and what it must hold.
    const QString badName = QStringLiteral("姓名不能含有“/”或“\\”，也不能是“.”或“..”：它是病历文件名的一部分。");
    const struct {
        const char16_t *box;
        const char16_t *text;
        QString problem;
    } cases[] = {{u"编辑框3", u"12a", QStringLiteral("住院号“12a”不对：须填大于0的整数。")},
                 {u"编辑框3", u"0", QStringLiteral("住院号“0”不对：须填大于0的整数。")},
                 {u"编辑框3", u"-5", QStringLiteral("住院号“-5”不对：须填大于0的整数。")},
                 {u"编辑框3", u"7.5", QStringLiteral("住院号“7.5”不对：须填大于0的整数。")},
                 {u"编辑框2", u"五十", QStringLiteral("年龄“五十”不对：须填不小于0的整数。")},
                 {u"编辑框2", u"", QStringLiteral("年龄没有填写：须填不小于0的整数。")},
                 {u"编辑框2", u"45.6", QStringLiteral("年龄“45.6”不对：须填不小于0的整数。")},
                 {u"编辑框2", u"-1", QStringLiteral("年龄“-1”不对：须填不小于0的整数。")},
                 {u"编辑框5", u"", QStringLiteral("床号没有填写：须填不小于0的整数。")},
                 {u"编辑框5", u"3.5", QStringLiteral("床号“3.5”不对：须填不小于0的整数。")},
                 {u"编辑框5", u"三床", QStringLiteral("床号“三床”不对：须填不小于0的整数。")},
                 {u"编辑框1", u"../李四", badName},
                 {u"编辑框1", u"李\\四", badName},
                 {u"编辑框1", u"..", badName},
                 {u"编辑框1", u".", badName}};
    // Each case starts with a fresh window and a complete, valid form, then spoils one box, so the
    // message comes from that box alone.
    for (const auto &c : cases) {
        prompter.clear();
        refreshed = 0;
        open();
        type(QStringLiteral("77"));
        get<QLineEdit>(c.box)->setText(QString::fromUtf16(c.text));
        press();
        const std::string what = S(QString::fromUtf16(c.box) + QLatin1Char('=') + QString::fromUtf16(c.text));
        EXPECT_EQ(prompter.messages(), QStringList{kFailed + QStringLiteral("\r\n") + c.problem}) << what;
        EXPECT_TRUE(stored().isEmpty()) << what;
        EXPECT_NE(window->result(), QDialog::Accepted) << what;
        // A refused field still calls the refresh hook once, unlike an empty or duplicate number.
        EXPECT_EQ(refreshed, 1) << what;
    }
    // After all the refusals, neither 病历库 nor the top of the run directory holds an .ewd file.
    EXPECT_TRUE(QDir(run.file(QStringLiteral("病历库"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(run.path()).entryList({QStringLiteral("*.ewd")}, QDir::Files).isEmpty());

    // The refusal leaves no half row behind: the same number registers once corrected.
    prompter.clear();
    open();
    type(QStringLiteral("77"));
    press();
    EXPECT_EQ(prompter.messages(), QStringList{kRegistered});
    EXPECT_EQ(stored().size(), 1);
}

struct ControlCharacterCase {
    const char *what;
    const char16_t *box; // 编辑框1 the patient's name, 组合框3 the attending doctor
    QString text;
    QString message;
};

const QString kNameRefused =
    QStringLiteral("姓名含有制表符、换行等控制字符，不能保存。\r\n请删去后重新输入。");
const QString kDoctorRefused =
    QStringLiteral("主管医生含有制表符、换行等控制字符，不能保存。\r\n请删去后重新输入。");

class RegistrationRefusesControlCharacters
    : public RegistrationTest,
      public ::testing::WithParamInterface<ControlCharacterCase> {};

// Both the patient's name and the doctor are checked. Refused characters include a tab, bell, line
// break, DEL and escape, and also U+2028, which is not an ASCII control code.
INSTANTIATE_TEST_SUITE_P(
    Names, RegistrationRefusesControlCharacters,
    ::testing::Values(
        ControlCharacterCase{"NameWithATab", u"编辑框1", QStringLiteral("李\t四"), kNameRefused},
        ControlCharacterCase{"NameWithABell", u"编辑框1", QStringLiteral("李四\a"), kNameRefused},
        ControlCharacterCase{"NameWithALineBreak", u"编辑框1", QStringLiteral("李\r\n四"), kNameRefused},
        ControlCharacterCase{"NameWithALineSeparator", u"编辑框1", QStringLiteral("李\u2028四"), kNameRefused},
        ControlCharacterCase{"NameWithADelete", u"编辑框1", QStringLiteral("李四\x7f"), kNameRefused},
        ControlCharacterCase{"DoctorWithATab", u"组合框3", QStringLiteral("张\t医生"), kDoctorRefused},
        ControlCharacterCase{"DoctorWithAnEscape", u"组合框3", QStringLiteral("张医生\x1b"), kDoctorRefused}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_P(RegistrationRefusesControlCharacters, NothingIsWrittenAndTheWindowStaysOpen)
{
    const ControlCharacterCase &c = GetParam();
    open();
    type(QStringLiteral("77"));
    // The name is a line edit and the doctor a combo box, so the findChild result decides which
    // setter to call.
    if (QLineEdit *box = window->findChild<QLineEdit *>(QString::fromUtf16(c.box)))
        box->setText(c.text);
    else
        get<QComboBox>(c.box)->setEditText(c.text);
    press();
    EXPECT_EQ(prompter.messages(), QStringList{c.message});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_NE(window->result(), QDialog::Accepted);
    EXPECT_TRUE(QDir(run.file(QStringLiteral("病历库"))).entryList(QDir::Files).isEmpty());
}

TEST_F(RegistrationTest, FailedWriteLeavesNoPartOfTheRow)
{
    {
        // A table without 床号: the last field write fails after the ten before it succeeded.
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        QString error;
        ASSERT_TRUE(DbExecute(connection, QStringLiteral("DROP TABLE 在院病人"), {}, &error)) << S(error);
        ASSERT_TRUE(DbExecute(connection,
                              QStringLiteral("CREATE TABLE 在院病人 (住院号 INTEGER, 姓名 TEXT, 性别 TEXT, "
                                             "年龄 INTEGER, 住址 TEXT, 诊断 TEXT, 入院日期 TEXT, 日期部分 TEXT, "
                                             "月部分 TEXT, 主管医生 TEXT)"),
                              {}, &error))
            << S(error);
    }
    open();
    type(QStringLiteral("88"));
    press();
    // No part of the row is kept, and no admission record remains. The message is kNotWritable,
    // not kFailed.
    EXPECT_EQ(prompter.messages(), QStringList{kNotWritable});
    EXPECT_TRUE(rows(QStringLiteral("在院病人"), {"住院号", "姓名"}).isEmpty());
    EXPECT_FALSE(QFile::exists(admissionRecord(QStringLiteral("李四"), 88)));
    EXPECT_NE(window->result(), QDialog::Accepted);
}

TEST_F(RegistrationTest, ALibraryThatCannotBeWrittenIsNamedNotTheInput)
{
    open();
    type(QStringLiteral("88"));
    // The directory is made read-only only after typing, so the window opened normally. Where that
    // cannot be done, the test is skipped instead of failing.
    corvalen::test::ReadOnlyDirectory readOnly(run.path());
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "no way to make the run directory read-only here";
    press();
    // Nothing can be written there: the lock that every change of a patient takes says so first.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("程序文件夹“") + QDir::toNativeSeparators(run.path())
                                               + QStringLiteral("”不允许写入，病人资料现在不能修改。")});
    EXPECT_NE(window->result(), QDialog::Accepted);
}

TEST_F(RegistrationTest, FullWidthDigitsOfAnInputMethodAreTheDigitsTheyAre)
{
    open();
    // The full-width １２３, ５８ and １２ are stored as 123, 58 and 12, and the record file is named
    // with 123.
    type(QStringLiteral("１２３"));
    get<QLineEdit>(u"编辑框2")->setText(QStringLiteral("５８"));
    get<QLineEdit>(u"编辑框5")->setText(QStringLiteral("１２"));
    press();
    EXPECT_EQ(prompter.messages(), QStringList{kRegistered});
    const QStringList row = rows(QStringLiteral("在院病人"), {"住院号", "姓名", "年龄", "床号"});
    EXPECT_EQ(row, QStringList{QStringLiteral("123|李四|58|12")});
    EXPECT_TRUE(QFile::exists(admissionRecord(QStringLiteral("李四"), 123)));
}

TEST_F(RegistrationTest, ANameTooLongForItsRecordFilesIsRefusedBeforeAnythingIsStored)
{
    // 90 characters are 270 bytes in a file name: no record of this patient could ever be saved.
    open();
    type(QStringLiteral("77"), QString(90, QChar(u'李')));
    press();
    EXPECT_EQ(prompter.messages(), QStringList{RecordNamesTooLongMessage()});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_NE(window->result(), QDialog::Accepted);

    // A long name that still fits registers, and its admission record is written.
    prompter.clear();
    // Sixty characters take 180 bytes in UTF-8, which still fits.
    const QString longName(60, QChar(u'李'));
    open();
    type(QStringLiteral("77"), longName);
    press();
    EXPECT_EQ(prompter.messages(), QStringList{kRegistered});
    EXPECT_TRUE(QFile::exists(admissionRecord(longName, 77)));
}

TEST_F(RegistrationTest, SexAndFormatChooseTheAdmissionTemplate)
{
    const struct {
        const char16_t *sex;
        bool westernRow;
        bool female;
        bool tcm;
    } cases[] = {{u"女", true, true, false}, {u"男", true, false, false}, {u"未知", true, false, false},
                 {u"", true, false, false},  {u"女", false, true, true},   {u"男", false, false, true}};
    // Each case registers the next number from 301, so no case collides with the one before.
    int number = 300;
    for (const auto &c : cases) {
        setWesternRow(c.westernRow);
        prompter.clear();
        open();
        type(QString::number(++number), QStringLiteral("王五"), QString::fromUtf16(c.sex));
        press();
        ASSERT_EQ(prompter.messages(), QStringList{kRegistered});
        doc::EwdDocument made;
        ASSERT_TRUE(doc::loadEwdFile(admissionRecord(QStringLiteral("王五"), number), made));
        const QString body = made.body()->toPlainText();
        const std::string what = S(QString::fromUtf16(c.sex)) + (c.westernRow ? " western" : " tcm");
        EXPECT_EQ(body.contains(QStringLiteral("月经")), c.female) << what;
        EXPECT_EQ(body.contains(QStringLiteral("中 医 四 诊")), c.tcm) << what;
        // After each registration, western matches the 修改 row that was set for it.
        EXPECT_EQ(western, c.westernRow);
    }
    EXPECT_EQ(AdmissionTemplateStem(QStringLiteral("女"), true), QStringLiteral("女西医住院病历"));
    // A trailing space makes "女 " differ from 女, so the male TCM stem is chosen.
    EXPECT_EQ(AdmissionTemplateStem(QStringLiteral("女 "), false), QStringLiteral("男中医住院病历"));
}

TEST_F(RegistrationTest, UnreadableConfigurationKeepsTheLastFormat)
{
    western = true;
    // With mbk.mdb removed the format cannot be read, so western keeps its earlier value, true,
    // and the western template is used.
    ASSERT_TRUE(QFile::remove(run.file(QStringLiteral("mbk.mdb"))));
    open();
    type(QStringLiteral("9"), QStringLiteral("赵六"), QStringLiteral("男"));
    press();
    ASSERT_EQ(prompter.messages(), QStringList{kRegistered});
    EXPECT_TRUE(western);
    doc::EwdDocument made;
    ASSERT_TRUE(doc::loadEwdFile(admissionRecord(QStringLiteral("赵六"), 9), made));
    EXPECT_FALSE(made.body()->toPlainText().contains(QStringLiteral("中 医 四 诊")));
}

TEST_F(RegistrationTest, OnlyDoctorsTheDoctorFilterListsAreOfferedAndAccepted)
{
    // 张医生 is a user; 王医生 is a row of 主管医生 only, so the list's doctor box never shows him.
    addRow(QStringLiteral("mbk.mdb"), QStringLiteral("用户"), QStringLiteral("用户"), QStringLiteral("张医生"));
    open();
    auto *doctors = get<QComboBox>(u"组合框3");
    ASSERT_EQ(doctors->count(), 1);
    EXPECT_EQ(doctors->itemText(0), QStringLiteral("张医生"));

    const QString how = QStringLiteral("主管医生须是本程序的用户：新的医生请由超级管理员在“维护”→“用户密码”中"
                                       "添加为用户，添加后即可选为主管医生。");
    type(QStringLiteral("41"));
    // Pressing with an unlisted doctor and then with an empty one gives two refusals, each
    // followed by the same text telling how to add a doctor.
    doctors->setEditText(QStringLiteral("王医生"));
    press();
    doctors->setEditText(QString());
    press();
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("主管医生“王医生”不是本程序的用户，按医生列出病人时找不到该病人。\r\n"
                                          "请从列表中选择主管医生。")
                               + how,
                           QStringLiteral("请选择主管医生。\r\n") + how}));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(QFile::exists(admissionRecord(QStringLiteral("李四"), 41)));
    EXPECT_NE(window->result(), QDialog::Accepted);

    prompter.clear();
    // Choosing the listed entry by index then registers the patient with 张医生.
    doctors->setCurrentIndex(0);
    press();
    EXPECT_EQ(prompter.messages(), QStringList{kRegistered});
    ASSERT_EQ(stored().size(), 1);
    EXPECT_TRUE(stored().first().endsWith(QStringLiteral("|张医生")));
}

TEST_F(RegistrationTest, RowThatCannotBeStoredTakesItsAdmissionRecordWithIt)
{
    // The trigger makes every insert into 在院病人 fail inside the database. The message must start
    // with the database name and end with 病人未登记, and neither the admission record nor 病人改动日志.json
    // may remain.
    execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 在院病人 BEGIN SELECT RAISE(ABORT, 'no'); END"));
    open();
    type(QStringLiteral("42"));
    press();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith(QStringLiteral("数据库 库.mdb 无法写入：")))
        << S(prompter.messages()[0]);
    EXPECT_TRUE(prompter.messages()[0].endsWith(QStringLiteral("\r\n病人未登记。")));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(QFile::exists(admissionRecord(QStringLiteral("李四"), 42)));
    EXPECT_FALSE(QFile::exists(run.file(QStringLiteral("病人改动日志.json"))));
}

TEST_F(RegistrationTest, RecordLibraryThatCannotBeWrittenSaysTheRecordWasNotCreated)
{
    open();
    type(QStringLiteral("43"));
    // Only 病历库 is read-only, so the row is stored and the dialog accepted. The message says the
    // record was not created and how to add it later, and does not mention an original file.
    corvalen::test::ReadOnlyDirectory readOnly(run.file(QStringLiteral("病历库")));
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "no way to make the record library read-only here";
    press();
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString text = prompter.messages()[0];
    // No old file was there to be left unchanged: the message speaks of a record not created.
    EXPECT_TRUE(text.startsWith(QStringLiteral("病人登记成功，但住院病历“李四43住院病历.ewd”没有建立：\r\n"))) << S(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n排除原因后，请选中该病人，用“添加”→“住院病历”建立。"))) << S(text);
    EXPECT_FALSE(text.contains(QStringLiteral("原文件"))) << S(text);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(RegistrationTest, MissingTemplateStillRegistersAndSaysTheRecordIsMissing)
{
    // This is the template that the default sex 女 and the installed western row choose. Without it
    // the patient still registers, and the message names the template and its open error.
    ASSERT_TRUE(QFile::remove(run.file(QStringLiteral("格式模板/女西医住院病历.ewd"))));
    open();
    type(QStringLiteral("15"));
    press();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0],
              QStringLiteral("病人登记成功，但住院病历“李四15住院病历.ewd”没有建立：\r\n格式模板“女西医住院病历”无法打开。"
                             "\r\n文件不存在，无法打开。\r\n排除原因后，请选中该病人，用“添加”→“住院病历”建立。"))
        << S(prompter.messages()[0]);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_FALSE(QFile::exists(admissionRecord(QStringLiteral("李四"), 15)));
    EXPECT_EQ(refreshed, 1);
}

TEST(RecordFileNamePart, RefusesWhatWouldChangeAPath)
{
    EXPECT_TRUE(IsRecordFileNamePart(QStringLiteral("李四")));
    EXPECT_TRUE(IsRecordFileNamePart(QStringLiteral("李.四")));
    // A dot inside a name is allowed; a slash, a backslash, "." alone, ".." alone and a NUL
    // character are not.
    for (const QString &name : QStringList{QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("."),
                                QStringLiteral(".."), QString(QChar(0)) + QString(QStringLiteral("x"))})
        EXPECT_FALSE(IsRecordFileNamePart(name)) << S(name);
}

// ---------------------------------------------------------------------------------------------
// Disease names

class DiseaseListTest : public RunDirTest {
protected:
    DiseaseListWindow &open()
    {
        window = std::make_unique<DiseaseListWindow>(values);
        return *window;
    }
    QStringList listed() const
    {
        // Reads the first column of each top-level item of 树型框1, in display order.
        auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("树型框1"));
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(0);
        return names;
    }
    QStringList storedNames() const { return rows(QStringLiteral("疾病名称"), {"疾病名称"}); }
    void add(const QString &name)
    {
        window->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(name);
        // 按钮3 is 添加; removeItem selects an item and clicks 按钮1, 删除.
        window->findChild<QPushButton *>(QStringLiteral("按钮3"))->click();
    }
    void removeItem(int index)
    {
        auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("树型框1"));
        tree->setCurrentItem(tree->topLevelItem(index));
        window->findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
    }
    std::unique_ptr<DiseaseListWindow> window;
};

TEST_F(DiseaseListTest, ListsTheStoredNamesInOrder)
{
    DiseaseListWindow &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("维护疾病"));
    EXPECT_EQ(listed(), storedNames());
    EXPECT_FALSE(listed().isEmpty());
    EXPECT_EQ(w.findChild<QPushButton *>(QStringLiteral("按钮3"))->text(), QStringLiteral("添加"));
    EXPECT_EQ(w.findChild<QPushButton *>(QStringLiteral("按钮1"))->text(), QStringLiteral("删除"));
    EXPECT_EQ(w.findChild<QPushButton *>(QStringLiteral("按钮2"))->text(), QStringLiteral("退出"));
}

TEST_F(DiseaseListTest, EmptyNameIsRefusedSpacesAreStoredAsTyped)
{
    open();
    const QStringList before = storedNames();
    // An empty name prompts and stores nothing. Two spaces are stored unchanged with no prompt,
    // and the box is emptied afterwards.
    add(QString());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("请正确输入疾病名称！")});
    EXPECT_EQ(storedNames(), before);
    prompter.clear();
    add(QStringLiteral("  "));
    EXPECT_TRUE(prompter.calls.isEmpty());
    EXPECT_EQ(storedNames(), before + QStringList{QStringLiteral("  ")});
    EXPECT_TRUE(window->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->text().isEmpty());
    EXPECT_EQ(listed(), storedNames());
}

TEST_F(DiseaseListTest, QuotesAndRepeatsAddAndDeleteLikeAnyName)
{
    open();
    const QStringList before = storedNames();
    const QString quoted = QStringLiteral("O'Brien's 综合征");
    // Adding the same quoted name twice makes two rows. Deleting the last listed item twice
    // removes both copies, and no prompt is shown.
    add(quoted);
    add(quoted);
    EXPECT_EQ(listed(), before + QStringList({quoted, quoted}));
    removeItem(static_cast<int>(listed().size()) - 1);
    EXPECT_EQ(storedNames(), before + QStringList{quoted});
    EXPECT_EQ(listed(), storedNames());
    removeItem(static_cast<int>(listed().size()) - 1);
    EXPECT_EQ(storedNames(), before);
    EXPECT_TRUE(prompter.calls.isEmpty());
}

TEST_F(DiseaseListTest, DeletingOneOfTwoEqualNamesRemovesTheFirstStoredRow)
{
    open();
    const QStringList before = storedNames();
    const QString first = before.first();
    add(first);
    removeItem(static_cast<int>(listed().size()) - 1); // the selected copy is the later one
    // Deleting the later copy removes the first stored row with that name: stored A, B, C plus an
    // added A become B, C, A.
    QStringList expected = before.mid(1);
    expected << first;
    EXPECT_EQ(storedNames(), expected);
}

TEST_F(DiseaseListTest, NothingSelectedDeletesNothing)
{
    // A row with an empty name exists but nothing is selected, so 删除 changes nothing.
    addRow(QStringLiteral("库.mdb"), QStringLiteral("疾病名称"), QStringLiteral("疾病名称"), QString());
    open();
    const QStringList before = storedNames();
    window->findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
    EXPECT_EQ(storedNames(), before);
}

TEST_F(DiseaseListTest, UnopenableLibraryListsNothingAndStoresNothing)
{
    // With 库.mdb removed, the list is empty and adding gets the empty-name message. The box keeps
    // its text, and no new 库.mdb is created.
    ASSERT_TRUE(QFile::remove(library()));
    open();
    EXPECT_TRUE(listed().isEmpty());
    add(QStringLiteral("颈椎病"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("请正确输入疾病名称！")});
    EXPECT_EQ(window->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->text(), QStringLiteral("颈椎病"));
    EXPECT_FALSE(QFile::exists(library()));
}

} // namespace
