// The edit window on installed run directories: loading the selected row, record files that follow
// the new name and number, and edits refused or failed that leave rows and files as they were.
#include "patienteditwindow.h"

#include "patientops_fixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

using namespace corvalen;
using namespace corvalen::test;

namespace {

const QString kEdited = QStringLiteral("病人信息修改成功");
const QString kFailed = QStringLiteral("病人信息修改失败\r\n请正确填写一般信息。");
const QString kDuplicate = QStringLiteral("你输入的住院号与以往重复。\r\n\r\n    请检查后重新输入！");
const QString kNameRefused =
    QStringLiteral("姓名含有制表符、换行等控制字符，不能保存。\r\n请删去后重新输入。");

class PatientEditTest : public PatientOpsTest {
protected:
    void SetUp() override
    {
        PatientOpsTest::SetUp();
        seed(PatientState::InHospital, {.number = 7, .name = QStringLiteral("李梅"), .age = 36});
        seed(PatientState::Discharged, {.number = 30, .name = QStringLiteral("王强")});
    }
    std::unique_ptr<PatientEditWindow> open(PatientState state = PatientState::InHospital,
                                            const QString &number = QStringLiteral("7"))
    {
        PatientEditHooks hooks;
        hooks.selected = {state, number};
        hooks.recordFileName = rule();
        hooks.refreshShownList = [this] { ++refreshes; };
        return std::make_unique<PatientEditWindow>(values, std::move(hooks));
    }
    template <typename T> T *input(PatientEditWindow &w, const char16_t *name)
    {
        T *control = w.findChild<T *>(QString::fromUtf16(name));
        EXPECT_NE(control, nullptr) << S(QString::fromUtf16(name));
        return control;
    }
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

TEST_P(EditGoesThrough, FilesOfTheTableFollowAndTheRowIsRewritten)
{
    const EditCase &c = GetParam();
    const QStringList followed{QStringLiteral("住院病历"), QStringLiteral("手术记录3"),
                               QStringLiteral("病历讨论2"), QStringLiteral("机动5")};
    const QStringList stay{QStringLiteral("手术记录4"), QStringLiteral("术后病程2"),
                           QStringLiteral("急危重病例讨论"), QStringLiteral("急危重病例讨论2"),
                           QStringLiteral("死亡病例讨论"), QStringLiteral("死亡记录"),
                           QStringLiteral("24小时出入院记录"), QStringLiteral("面瘫评分表")};
    {
        for (const QString &key : followed + stay)
            writeRecord(QStringLiteral("李梅"), 7, key);
        auto w = open();
        type(*w, c.name, c.numberText, QStringLiteral("37"), QStringLiteral("15"));
        w->OnPatientEditOk();

        EXPECT_EQ(prompter.messages(), QStringList{kEdited});
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(refreshes, 1);
        for (const QString &key : followed)
            EXPECT_EQ(content(record(c.name, c.number, key)), (QStringLiteral("李梅7") + key).toUtf8())
                << S(key);
        for (const QString &key : stay)
            EXPECT_TRUE(QFileInfo::exists(record(QStringLiteral("李梅"), 7, key))) << S(key);
        const auto stored = row(PatientState::InHospital, c.number);
        ASSERT_TRUE(stored);
        EXPECT_EQ((*stored)[QStringLiteral("姓名")].toString(), c.name);
        EXPECT_EQ((*stored)[QStringLiteral("年龄")].toInt(), 37);
        EXPECT_EQ((*stored)[QStringLiteral("床号")].toInt(), 15);
        EXPECT_EQ((*stored)[QStringLiteral("日期部分")].toString(), QStringLiteral("2008年3月5日"));
        EXPECT_EQ((*stored)[QStringLiteral("月部分")].toString(), QStringLiteral("3月"));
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

INSTANTIATE_TEST_SUITE_P(
    Cases, EditRefused,
    ::testing::Values(
        RefusedCase{"NumberHeldByADischargedPatient", QStringLiteral("李梅"), QStringLiteral("30"),
         QStringLiteral("36"), kDuplicate},
        RefusedCase{"NewNamesAdmissionRecordExists", QStringLiteral("李小梅"), QStringLiteral("9"),
         QStringLiteral("36"),
         QStringLiteral("病历库中已有病历文件“李小梅9住院病历.ewd”，病历不能改名，病人信息未修改。\r\n请检查姓名和住院号。")},
        RefusedCase{"NumberNotANumber", QStringLiteral("李梅"), QStringLiteral("七"), QStringLiteral("36"), kFailed},
        RefusedCase{"NumberZero", QStringLiteral("李梅"), QStringLiteral("0"), QStringLiteral("36"), kFailed},
        RefusedCase{"NegativeAge", QStringLiteral("李梅"), QStringLiteral("7"), QStringLiteral("-1"), kFailed},
        RefusedCase{"NameWithASeparator", QStringLiteral("李/梅"), QStringLiteral("7"), QStringLiteral("36"), kFailed},
        RefusedCase{"NameDotDot", QStringLiteral(".."), QStringLiteral("7"), QStringLiteral("36"), kFailed},
        RefusedCase{"NameWithATab", QStringLiteral("李\t梅"), QStringLiteral("7"), QStringLiteral("36"), kNameRefused},
        RefusedCase{"NameWithABell", QStringLiteral("李梅\a"), QStringLiteral("7"), QStringLiteral("36"), kNameRefused}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_P(EditRefused, NeitherRowNorFilesChange)
{
    const RefusedCase &c = GetParam();
    {
        writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("住院病历"));
        writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("病程记录"));
        writeRecord(QStringLiteral("李小梅"), 9, QStringLiteral("住院病历"), "another patient's");
        const QStringList filesBefore = libraryFiles();
        const auto rowBefore = row(PatientState::InHospital, 7);
        auto w = open();
        type(*w, c.name, c.number, c.age);
        w->OnPatientEditOk();

        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_NE(w->result(), QDialog::Accepted);
        EXPECT_EQ(libraryFiles(), filesBefore);
        EXPECT_EQ(content(record(QStringLiteral("李小梅"), 9, QStringLiteral("住院病历"))), "another patient's");
        EXPECT_EQ(row(PatientState::InHospital, 7), rowBefore);
        EXPECT_EQ(refreshes, 1);
    }
}

TEST_F(PatientEditTest, DoctorWithAControlCharacterIsRefusedAndTheRowKept)
{
    const auto rowBefore = row(PatientState::InHospital, 7);
    auto w = open();
    type(*w, QStringLiteral("李梅"), QStringLiteral("7"));
    input<QComboBox>(*w, u"组合框3")->setEditText(QStringLiteral("张医生\t"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("主管医生含有制表符、换行等控制字符，不能保存。\r\n请删去后重新输入。")});
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(row(PatientState::InHospital, 7), rowBefore);
}

TEST_F(PatientEditTest, RowThatCannotBeWrittenGivesTheFilesTheirOldNamesBack)
{
    writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("住院病历"));
    writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("出院证明"));
    execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 在院病人 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QStringList filesBefore = libraryFiles();
    const auto rowBefore = row(PatientState::InHospital, 7);
    auto w = open();
    type(*w, QStringLiteral("李梅梅"), QStringLiteral("8"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{kFailed});
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(row(PatientState::InHospital, 7), rowBefore);
    EXPECT_FALSE(row(PatientState::InHospital, 8));

    // A further press after the failure still works on the same patient.
    execute(QStringLiteral("DROP TRIGGER refuse"));
    prompter.clear();
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{kEdited});
    EXPECT_TRUE(QFileInfo::exists(record(QStringLiteral("李梅梅"), 8, QStringLiteral("出院证明"))));
}

TEST_F(PatientEditTest, EditsTheRowOfTheShownStatesTable)
{
    writeRecord(QStringLiteral("王强"), 30, QStringLiteral("首页"));
    auto w = open(PatientState::Discharged, QStringLiteral("30"));
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("王强"));
    type(*w, QStringLiteral("王刚"), QStringLiteral("31"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(), QStringList{kEdited});
    EXPECT_EQ(numbers(PatientState::Discharged), QList<int>{31});
    EXPECT_EQ(numbers(PatientState::InHospital), QList<int>{7});
    EXPECT_TRUE(QFileInfo::exists(record(QStringLiteral("王刚"), 31, QStringLiteral("首页"))));
}

TEST_F(PatientEditTest, RowMissingAtCreationShowsThePreviousPatientAndEditsNothing)
{
    values.currentPatient.patientName = QStringLiteral("旧病人");
    values.currentPatient.inpatientNumber = 99;
    auto w = open(PatientState::InHospital, QStringLiteral("99"));
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框1")->text(), QStringLiteral("旧病人"));
    EXPECT_EQ(input<QLineEdit>(*w, u"编辑框3")->text(), QStringLiteral("99"));
    w->OnPatientEditOk();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("在病人列表中找不到该病人，病人信息未修改。\r\n请重新选择病人。")});
    EXPECT_EQ(numbers(PatientState::InHospital), QList<int>{7});
    EXPECT_EQ(refreshes, 1);
}

} // namespace
