// The edit window on installed run directories: loading the selected row, record files that follow
// the new name and number, and edits refused or failed that leave rows and files as they were.
#include "patienteditwindow.h"

#include "namecollisions.h"
#include "patientops_fixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

using namespace corvalen;
using namespace corvalen::test;

namespace {

const QString kEdited = QStringLiteral("病人信息修改成功");
// Field-specific reasons are appended after this two-line prefix. The control-character name check
// instead shows kNameRefused on its own.
const QString kFailed = QStringLiteral("病人信息修改失败\r\n请正确填写一般信息。\r\n");
// Joined after kFailed for names that contain a slash or backslash, or that equal "." or "..",
// because the name becomes part of the record file name.
const QString kBadName = QStringLiteral("姓名不能含有“/”或“\\”，也不能是“.”或“..”：它是病历文件名的一部分。");
const QString kDuplicate = QStringLiteral("你输入的住院号与以往重复。\r\n\r\n    请检查后重新输入！");
const QString kNameRefused =
    QStringLiteral("姓名含有制表符、换行等控制字符，不能保存。\r\n请删去后重新输入。");

// Two rows are seeded: in-hospital patient 7 aged 36, and discharged patient 30. Patient 30's
// number gives EditRefused its cross-table duplicate.
class PatientEditTest : public PatientOpsTest {
protected:
    void SetUp() override
    {
        PatientOpsTest::SetUp();
        seed(PatientState::InHospital, {.number = 7, .name = QStringLiteral("李梅"), .age = 36});
        seed(PatientState::Discharged, {.number = 30, .name = QStringLiteral("王强")});
    }
    // Builds a window over the row selected by state and number. RecordFileNamesFit is the length
    // check, and each call to refreshShownList adds one to refreshes.
    std::unique_ptr<PatientEditWindow> open(PatientState state = PatientState::InHospital,
                                            const QString &number = QStringLiteral("7"))
    {
        PatientEditHooks hooks;
        hooks.selected = {state, number};
        hooks.recordFileName = rule();
        hooks.recordKeys = keys();
        hooks.recordNamesFit = &RecordFileNamesFit;
        hooks.refreshShownList = [this] { ++refreshes; };
        return std::make_unique<PatientEditWindow>(values, std::move(hooks));
    }
    // gtest's ASSERT macros need a function that returns void, so a missing control is reported
    // with EXPECT_NE and the null pointer is returned as found.
    template <typename T> T *input(PatientEditWindow &w, const char16_t *name)
    {
        T *control = w.findChild<T *>(QString::fromUtf16(name));
        EXPECT_NE(control, nullptr) << S(QString::fromUtf16(name));
        return control;
    }
    // Fills the name, number, age and bed inputs. The default age 36 and bed 12 match the seeded
    // row, so only the fields passed in actually change.
    void type(PatientEditWindow &w, const QString &name, const QString &number,
              const QString &age = QStringLiteral("36"), const QString &bed = QStringLiteral("12"))
    {
        input<QLineEdit>(w, u"编辑框1")->setText(name);
        input<QLineEdit>(w, u"编辑框3")->setText(number);
        input<QLineEdit>(w, u"编辑框2")->setText(age);
        input<QLineEdit>(w, u"编辑框5")->setText(bed);
    }
    int refreshes = 0;
};

TEST_F(PatientEditTest, CreationLoadsTheSelectedRowIntoTheCurrentPatientAndTheInputs)
{
    // A different patient is put in currentPatient first, so the checks below show that building
    // the window replaced it with the selected row.
    values.currentPatient.patientName = QStringLiteral("旧病人");
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("病史资料修改"));
    EXPECT_EQ(w->size(), QSize(368, 302));
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("李梅"));
    EXPECT_EQ(values.currentPatient.inpatientNumber, 7);
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框1")->text(), QStringLiteral("李梅"));
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框2")->text(), QStringLiteral("36"));
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框3")->text(), QStringLiteral("7"));
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框5")->text(), QStringLiteral("12"));
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框4")->text(), QStringLiteral("城关镇"));
    EXPECT_EQ(input<QComboBox>(*w, u"组合框2")->currentText(), QStringLiteral("女"));
    EXPECT_EQ(input<QComboBox>(*w, u"组合框1")->currentText(), QStringLiteral("腰椎间盘突出症"));
    EXPECT_EQ(input<QComboBox>(*w, u"组合框3")->currentText(), QStringLiteral("张医生"));
    EXPECT_EQ(input<QDateTimeEdit>(*w, u"日期框1")->dateTime(),
              QDateTime(QDate(2008, 3, 5), QTime(15, 20, 7)));
    EXPECT_GT(input<QComboBox>(*w, u"组合框1")->count(), 0); // the disease names of 疾病名称
    EXPECT_EQ(input<QWidget>(*w, u"登记按钮")->property("text").toString(), QStringLiteral("确定修改"));
}

// numberText is what is typed and number is what the row should store, so "0012" is expected back
// as 12.
struct EditCase {
    const char *what;
    QString name;
    QString numberText;
    int number; // as stored
};

class EditGoesThrough : public PatientEditTest, public ::testing::WithParamInterface<EditCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, EditGoesThrough,
    ::testing::Values(EditCase{"NameAndNumberUnchanged", QStringLiteral("李梅"), QStringLiteral("7"), 7},
                      EditCase{"BothChanged", QStringLiteral("李梅梅"), QStringLiteral("8"), 8},
                      EditCase{"NumberWithLeadingZeros", QStringLiteral("李梅"), QStringLiteral("0012"), 12}),
    [](const auto &info) { return std::string(info.param.what); });

// writeRecord's default content is the old name, number and key (李梅7 plus the key). Finding that
// text under the new name and number proves each file was moved rather than written anew.
TEST_P(EditGoesThrough, EveryRecordFileFollowsAndTheRowIsRewritten)
{
    const EditCase &c = GetParam();
    // Every record file of the patient follows: the keys of the catalogue, numbered copies beyond a
    // missing number, spare types and the older discussion keys.
    const QStringList followed{QStringLiteral("住院病历"), QStringLiteral("手术记录3"),
                               QStringLiteral("病历讨论2"), QStringLiteral("机动5"),
                               QStringLiteral("手术记录4"), QStringLiteral("术后病程2"),
                               QStringLiteral("急危重病例讨论"), QStringLiteral("急危重病例讨论2"),
                               QStringLiteral("死亡病例讨论"), QStringLiteral("死亡记录"),
                               QStringLiteral("24小时出入院记录"), QStringLiteral("面瘫评分表")};
    {
        for (const QString &key : followed)
            writeRecord(QStringLiteral("李梅"), 7, key);
        auto w = open();
        type(*w, c.name, c.numberText, QStringLiteral("37"), QStringLiteral("15"));
        w->OnPatientEditOk();

        // One message, an accepted result and one refresh together mark a completed edit.
        EXPECT_EQ(prompter.messages(), QStringList{kEdited});
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(refreshes, 1);
        for (const QString &key : followed)
            EXPECT_EQ(content(record(c.name, c.number, key)), (QStringLiteral("李梅7") + key).toUtf8())
                << S(key);
        const auto stored = row(PatientState::InHospital, c.number);
        ASSERT_TRUE(stored);
        EXPECT_EQ((*stored)[QStringLiteral("姓名")].toString(), c.name);
        EXPECT_EQ((*stored)[QStringLiteral("年龄")].toInt(), 37);
        EXPECT_EQ((*stored)[QStringLiteral("床号")].toInt(), 15);
        // The date fields are not typed, so 日期部分 and 月部分 keep the values derived from the loaded
        // admission date.
        EXPECT_EQ((*stored)[QStringLiteral("日期部分")].toString(), QStringLiteral("2008年3月5日"));
        EXPECT_EQ((*stored)[QStringLiteral("月部分")].toString(), QStringLiteral("3月"));
        // The old number is gone and only the stored new one is listed; for example, 7 becomes 12
        // when "0012" is typed.
        EXPECT_EQ(numbers(PatientState::InHospital), QList<int>{c.number});
    }
}

struct RefusedCase {
    const char *what;
    QString name;
    QString number;
    QString age;
    QString message;
};

class EditRefused : public PatientEditTest, public ::testing::WithParamInterface<RefusedCase> {};

// Each case hits one check. Number 30 is taken in the discharged table. Number 9 with the new name
// already has an admission record. The rest fail on the number, age or name text.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditRefused,
    ::testing::Values(
        RefusedCase{"NumberHeldByADischargedPatient", QStringLiteral("李梅"), QStringLiteral("30"),
         QStringLiteral("36"), kDuplicate},
        RefusedCase{"NewNamesAdmissionRecordExists", QStringLiteral("李小梅"), QStringLiteral("9"),
         QStringLiteral("36"),
         QStringLiteral("病历库中已有该姓名和住院号的病历文件，请检查姓名和住院号。")},
        RefusedCase{"NumberNotANumber", QStringLiteral("李梅"), QStringLiteral("七"), QStringLiteral("36"),
                    kFailed + QStringLiteral("住院号“七”不对：须填大于0的整数。")},
        RefusedCase{"NumberZero", QStringLiteral("李梅"), QStringLiteral("0"), QStringLiteral("36"),
                    kFailed + QStringLiteral("住院号“0”不对：须填大于0的整数。")},
        RefusedCase{"NegativeAge", QStringLiteral("李梅"), QStringLiteral("7"), QStringLiteral("-1"),
                    kFailed + QStringLiteral("年龄“-1”不对：须填不小于0的整数。")},
        RefusedCase{"AgeWithADecimalPoint", QStringLiteral("李梅"), QStringLiteral("7"), QStringLiteral("45.6"),
                    kFailed + QStringLiteral("年龄“45.6”不对：须填不小于0的整数。")},
        RefusedCase{"AgeEmpty", QStringLiteral("李梅"), QStringLiteral("7"), QString(),
                    kFailed + QStringLiteral("年龄没有填写：须填不小于0的整数。")},
        RefusedCase{"NameWithASeparator", QStringLiteral("李/梅"), QStringLiteral("7"), QStringLiteral("36"),
                    kFailed + kBadName},
        RefusedCase{"NameDotDot", QStringLiteral(".."), QStringLiteral("7"), QStringLiteral("36"), kFailed + kBadName},
        RefusedCase{"NameWithATab", QStringLiteral("李\t梅"), QStringLiteral("7"), QStringLiteral("36"), kNameRefused},
        RefusedCase{"NameWithABell", QStringLiteral("李梅\a"), QStringLiteral("7"), QStringLiteral("36"), kNameRefused}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_P(EditRefused, NeitherRowNorFilesChange)
{
    const RefusedCase &c = GetParam();
    {
        // Writes patient 7's own files, plus another patient's admission record under the name and
        // number the second case tries to use. That record has its own content, so an overwrite
        // would show.
        writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("住院病历"));
        writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("病程记录"));
        writeRecord(QStringLiteral("李小梅"), 9, QStringLiteral("住院病历"), "another patient's");
        const QStringList filesBefore = libraryFiles();
        const auto rowBefore = row(PatientState::InHospital, 7);
        auto w = open();
        type(*w, c.name, c.number, c.age);
        w->OnPatientEditOk();

        // Exactly one message, the case's own, and the dialog is not accepted.
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_NE(w->result(), QDialog::Accepted);
        EXPECT_EQ(libraryFiles(), filesBefore);
        EXPECT_EQ(content(record(QStringLiteral("李小梅"), 9, QStringLiteral("住院病历"))), "another patient's");
        EXPECT_EQ(row(PatientState::InHospital, 7), rowBefore);
        // The refresh count is one on this refused path, just as on the accepted ones.
        EXPECT_EQ(refreshes, 1);
    }
}

TEST_F(PatientEditTest, DoctorWithAControlCharacterIsRefusedAndTheRowKept)
{
    const auto rowBefore = row(PatientState::InHospital, 7);
    auto w = open();
    type(*w, QStringLiteral("李梅"), QStringLiteral("7"));
    // setEditText puts a tab into the doctor box's editable text, apart from its list of names.
    input<QComboBox>(*w, u"组合框3")->setEditText(QStringLiteral("张医生\t"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("主管医生含有制表符、换行等控制字符，不能保存。\r\n请删去后重新输入。")});
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(row(PatientState::InHospital, 7), rowBefore);
}

class EditCollision : public PatientEditTest, public ::testing::WithParamInterface<NameCollision> {};

// NameCollisions() supplies pairs of name and number, each marked as refused or not, and
// NameCollisionName names the instances.
INSTANTIATE_TEST_SUITE_P(Pairs, EditCollision, ::testing::ValuesIn(NameCollisions()), NameCollisionName);

// 李梅/7 takes the name and number of the pair's second patient.
TEST_P(EditCollision, TextOfAnotherPatientIsRefusedAndNothingMoves)
{
    const NameCollision &c = GetParam();
    // Before patient 7 is edited to take that name and number, the other patient and an admission
    // record with the content "theirs" are put in the run directory.
    ASSERT_NO_FATAL_FAILURE(SeedTheOtherPatient(run.path(), library(), c));
    writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("住院病历"));
    writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("术后病程2"));
    const QStringList filesBefore = libraryFiles();
    const auto rowBefore = row(PatientState::InHospital, 7);
    auto w = open();
    type(*w, c.name, QString::number(c.number));
    w->OnPatientEditOk();
    // In both branches the other patient's admission record keeps its content.
    EXPECT_EQ(TheirAdmissionRecord(run.path(), c), "theirs");
    if (c.refused) {
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("病历库中已有该姓名和住院号的病历文件，请检查姓名和住院号。")});
        EXPECT_EQ(libraryFiles(), filesBefore);
        EXPECT_EQ(row(PatientState::InHospital, 7), rowBefore);
    } else {
        EXPECT_EQ(prompter.messages(), QStringList{kEdited});
        EXPECT_TRUE(QFileInfo::exists(record(c.name, c.number, QStringLiteral("术后病程2"))));
    }
}

// A new name and number whose text is the patient's own (张三1/23 to 张三/123) names his own files.
TEST_F(PatientEditTest, TheSameTextSplitOtherwiseIsThePatientsOwn)
{
    // The old text 张三1 plus 23 and the new 张三 plus 123 both give 张三123. So the new admission
    // record's file name is this patient's own file, not a collision.
    seed(PatientState::InHospital, {.number = 23, .name = QStringLiteral("张三1")});
    writeRecord(QStringLiteral("张三1"), 23, QStringLiteral("住院病历"));
    auto w = open(PatientState::InHospital, QStringLiteral("23"));
    type(*w, QStringLiteral("张三"), QStringLiteral("123"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{kEdited});
    // The content is what writeRecord wrote for 张三1/23, so the file carried over.
    EXPECT_EQ(content(record(QStringLiteral("张三"), 123, QStringLiteral("住院病历"))), "张三123住院病历");
}

TEST_F(PatientEditTest, RenameCarriesAFileOfEveryKeyAndTheNumberedCopies)
{
    // Every catalogue key plus two numbered copies.
    const QStringList keys = everyKeyAndTwoCopies();
    for (const QString &key : keys)
        writeRecord(QStringLiteral("李梅"), 7, key);
    auto w = open();
    type(*w, QStringLiteral("李美"), QStringLiteral("8"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{kEdited});
    for (const QString &key : keys)
        EXPECT_EQ(content(record(QStringLiteral("李美"), 8, key)), (QStringLiteral("李梅7") + key).toUtf8())
            << S(key);
    // No file is left under the old name and number.
    EXPECT_TRUE(PatientRecordKeys(run.path(), QStringLiteral("李梅"), 7).isEmpty());
}

// All-or-nothing over every file: one that cannot be renamed gives the others their old names back.
TEST_F(PatientEditTest, RenameThatFailsPartWayLeavesEveryFileUnderTheOldName)
{
    const QStringList keys = everyKeyAndTwoCopies();
    for (const QString &key : keys)
        writeRecord(QStringLiteral("李梅"), 7, key);
    const QStringList filesBefore = libraryFiles();
    // A folder where the last copy's new name would go makes that one rename fail.
    ASSERT_TRUE(QDir().mkpath(record(QStringLiteral("李美"), 8, QStringLiteral("术后病程3")) + QStringLiteral("/x")));
    auto w = open();
    type(*w, QStringLiteral("李美"), QStringLiteral("8"));
    w->OnPatientEditOk();
    // The edit does not report success, every file is back under its old name, and row 7 still
    // exists.
    EXPECT_NE(prompter.messages(), QStringList{kEdited});
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(row(PatientState::InHospital, 7).has_value(), true);
}

TEST_F(PatientEditTest, RowThatCannotBeWrittenGivesTheFilesTheirOldNamesBack)
{
    writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("住院病历"));
    writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("出院证明"));
    // The trigger aborts any update of the in-hospital table, so the file renames made before the
    // row write have to be undone.
    execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 在院病人 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QStringList filesBefore = libraryFiles();
    const auto rowBefore = row(PatientState::InHospital, 7);
    auto w = open();
    type(*w, QStringLiteral("李梅梅"), QStringLiteral("8"));
    w->OnPatientEditOk();
    ASSERT_EQ(prompter.messages().size(), 1);
    // The message begins with the database's error, which names 库.mdb, and ends with the line
    // saying the patient was not changed.
    EXPECT_TRUE(prompter.messages()[0].startsWith(QStringLiteral("数据库 库.mdb 无法写入：")))
        << S(prompter.messages()[0]);
    EXPECT_TRUE(prompter.messages()[0].endsWith(QStringLiteral("\r\n病人信息未修改。")));
    // No change-log file is left behind after the failed write.
    EXPECT_FALSE(QFile::exists(run.file(QStringLiteral("病人改动日志.json"))));
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(row(PatientState::InHospital, 7), rowBefore);
    // Row 7 is unchanged and no row 8 appears.
    EXPECT_FALSE(row(PatientState::InHospital, 8));

    // A further press after the failure still works on the same patient.
    execute(QStringLiteral("DROP TRIGGER refuse"));
    // Dropping the trigger and pressing again on the same window shows that the window still holds
    // patient 7 after the failure.
    prompter.clear();
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{kEdited});
    EXPECT_TRUE(QFileInfo::exists(record(QStringLiteral("李梅梅"), 8, QStringLiteral("出院证明"))));
}

TEST_F(PatientEditTest, TooLongANameIsRefusedAndFullWidthDigitsAreDigits)
{
    const auto rowBefore = row(PatientState::InHospital, 7);
    auto w = open();
    // Ninety characters make the record file names too long, which RecordNamesTooLongMessage
    // reports before anything changes.
    type(*w, QString(90, QChar(u'李')), QStringLiteral("7"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{RecordNamesTooLongMessage()});
    EXPECT_EQ(row(PatientState::InHospital, 7), rowBefore);

    prompter.clear();
    // The same window is used again. Full-width ８, ３７ and １２ are read as 8, 37 and 12, and the row
    // moves from 7 to 8.
    type(*w, QStringLiteral("李梅梅"), QStringLiteral("８"), QStringLiteral("３７"), QStringLiteral("１２"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病人信息修改成功")});
    EXPECT_FALSE(row(PatientState::InHospital, 7));
    EXPECT_TRUE(row(PatientState::InHospital, 8));
}

TEST_F(PatientEditTest, EditsTheRowOfTheShownStatesTable)
{
    writeRecord(QStringLiteral("王强"), 30, QStringLiteral("首页"));
    // Opening discharged patient 30 loads that patient into currentPatient.
    auto w = open(PatientState::Discharged, QStringLiteral("30"));
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("王强"));
    type(*w, QStringLiteral("王刚"), QStringLiteral("31"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{kEdited});
    // The edit rewrites the discharged table's row from 30 to 31, and the in-hospital table keeps
    // only 7.
    EXPECT_EQ(numbers(PatientState::Discharged), QList<int>{31});
    EXPECT_EQ(numbers(PatientState::InHospital), QList<int>{7});
    EXPECT_TRUE(QFileInfo::exists(record(QStringLiteral("王刚"), 31, QStringLiteral("首页"))));
}

TEST_F(PatientEditTest, RowMissingAtCreationShowsThePreviousPatientAndEditsNothing)
{
    // With no row 99, creation keeps the previous patient in the inputs, so the name and number
    // come from currentPatient.
    values.currentPatient.patientName = QStringLiteral("旧病人");
    values.currentPatient.inpatientNumber = 99;
    auto w = open(PatientState::InHospital, QStringLiteral("99"));
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框1")->text(), QStringLiteral("旧病人"));
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框3")->text(), QStringLiteral("99"));
    w->OnPatientEditOk();
    // The press finds no row to edit and refuses. The table and the refresh count stay as checked
    // below.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("在病人列表中找不到该病人，病人信息未修改。\r\n请重新选择病人。")});
    EXPECT_EQ(numbers(PatientState::InHospital), QList<int>{7});
    EXPECT_EQ(refreshes, 1);
}

} // namespace

// The form's 128-pixel date box and 56-pixel doctor box were made for another face: in ours they
// cut "2026-12-15 06:3" and "E医生". Both show their whole text, and nothing overlaps on that line.
TEST_F(PatientEditTest, DateAndDoctorBoxesShowTheirWholeText)
{
    // A four-character doctor name, wider than the seeded default.
    seed(PatientState::InHospital, {.number = 8, .name = QStringLiteral("赵兰"), .doctor = QStringLiteral("欧阳医生")});
    auto w = open(PatientState::InHospital, QStringLiteral("8"));
    // The window is shown so that layout sets the widths the checks read.
    w->show();
    auto *date = input<QDateTimeEdit>(*w, u"日期框1");
    auto *doctor = input<QComboBox>(*w, u"组合框3");
    ASSERT_EQ(doctor->currentText(), QStringLiteral("欧阳医生"));
    // The date text's width is measured in the date box's inner line edit.
    const QLineEdit *dateField = date->findChild<QLineEdit *>();
    ASSERT_NE(dateField, nullptr);
    // The text's advance must stay below the field width less a 4-pixel margin.
    EXPECT_LT(dateField->fontMetrics().horizontalAdvance(dateField->text()), dateField->width() - 4)
        << S(dateField->text());
    EXPECT_LT(doctor->fontMetrics().horizontalAdvance(doctor->currentText()), doctor->lineEdit()->width() - 4);
    // The doctor box must end inside the window.
    EXPECT_LE(doctor->geometry().right(), w->width());
    // Every other visible direct child must stay clear of both boxes.
    for (QWidget *other : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other != date && other != doctor && other->isVisible())
            EXPECT_FALSE(other->geometry().intersects(date->geometry())
                         || other->geometry().intersects(doctor->geometry()))
                << S(other->objectName()) << " " << S(other->property("text").toString());
    }
}
