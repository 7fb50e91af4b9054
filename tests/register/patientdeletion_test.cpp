// Deleting a patient on installed run directories: the confirmation, the row removed before the
// files, files of kept and removed types, each list, and the ending on every path.
#include "patientdeletion.h"

#include "patientops_fixture.h"

using namespace corvalen;
using namespace corvalen::test;

namespace {

// Every record file of the patient goes with him: unnumbered, numbered copies and spare types alike.
const QStringList kRemoved{QStringLiteral("住院病历"), QStringLiteral("手术记录"), QStringLiteral("出院证明"),
                           QStringLiteral("24小时出入院记录"), QStringLiteral("死亡记录"), QStringLiteral("手术记录2"),
                           QStringLiteral("术后病程2"), QStringLiteral("急危重病例讨论2"),
                           QStringLiteral("面瘫评分表"), QStringLiteral("机动1")};
// Each test drives OnMenuDeletePatient through the hooks set up here, then reads what they
// captured: the text put in the name box and how many times the patient was closed and the list
// refreshed.
class PatientDeletionTest : public PatientOpsTest {
protected:
    void SetUp() override
    {
        PatientOpsTest::SetUp();
        // recordFileName and recordKeys come from the shared fixture, so the deletion builds the
        // same file names that writeRecord and record() use.
        hooks.recordFileName = rule();
        hooks.recordKeys = keys();
        hooks.setNameBox = [this](const QString &name) { nameBox = name; };
        // Every path, including refusals and failures, is expected to reach this exactly once, and
        // the tests check that through endings.
        hooks.closePatientAndRefresh = [this] { ++endings; };
    }
    // Two patients go into the given state's table. Patient 7 gets every file of kRemoved and
    // patient 8 one admission record. A third file is written for number 70, which has no row, so
    // a match on the name-and-number text as a prefix would show.
    void seedPatient(PatientState state)
    {
        seed(state, {.number = 7, .name = QStringLiteral("李梅")});
        seed(state, {.number = 8, .name = QStringLiteral("赵兰")});
        for (const QString &key : kRemoved)
            writeRecord(QStringLiteral("李梅"), 7, key);
        writeRecord(QStringLiteral("赵兰"), 8, QStringLiteral("住院病历"));
        // 李梅/70 begins with the same text; her file is hers, not 李梅/7's.
        writeRecord(QStringLiteral("李梅"), 70, QStringLiteral("住院病历"));
    }
    // The selection is the shown list's state plus the number text. An empty number stands for
    // nothing selected, and open set to false stands for no patient being open.
    void remove(std::optional<PatientState> shown, const QString &number = QStringLiteral("7"), bool open = true)
    {
        PatientCommandContext context{values, nullptr, {shown, number}, open, {}};
        OnMenuDeletePatient(context, hooks, connection, set);
    }
    bool exists(const QString &name, int number, const QString &key) const
    {
        return QFileInfo::exists(record(name, number, key));
    }

    PatientDeletionHooks hooks;
    DbConnection connection;
    RecordSet set;
    QString nameBox;
    int endings = 0;
};

class DeletionFromList : public PatientDeletionTest, public ::testing::WithParamInterface<PatientState> {};

// The same checks run once per list. The name generator gives each instance a readable suffix, and
// "Unknown" is reached only by a state outside these three.
INSTANTIATE_TEST_SUITE_P(Lists, DeletionFromList,
                         ::testing::Values(PatientState::InHospital, PatientState::PendingSettlement,
                                           PatientState::Discharged),
                         [](const auto &info) {
                             switch (info.param) {
                             case PatientState::InHospital: return std::string("InHospital");
                             case PatientState::PendingSettlement: return std::string("PendingSettlement");
                             case PatientState::Discharged: return std::string("Discharged");
                             }
                             return std::string("Unknown");
                         });

TEST_P(DeletionFromList, ConfirmedDeletionRemovesTheRowAndEveryRecordFileOfThePatient)
{
    seedPatient(GetParam());
    remove(GetParam());
    // No answer is scripted here and the deletion still goes ahead. So two prompts are expected:
    // the OK/Cancel question first, then the success message.
    ASSERT_EQ(prompter.calls.size(), 2);
    const ScriptedPrompter::Call &question = prompter.calls[0];
    EXPECT_EQ(question.text, QStringLiteral("你确定要删除患者李梅病历吗？\r\n\r\n注意：删除后病历不可恢复！"));
    EXPECT_EQ(question.icon, Prompter::Icon::Information);
    EXPECT_EQ(question.buttons, Prompter::Buttons::OkCancel);
    EXPECT_EQ(prompter.calls[1].text, QStringLiteral("病人删除成功"));
    // Only patient 8 is left in the list's table.
    EXPECT_EQ(numbers(GetParam()), QList<int>{8});
    for (const QString &key : kRemoved)
        EXPECT_FALSE(exists(QStringLiteral("李梅"), 7, key)) << S(key);
    EXPECT_TRUE(exists(QStringLiteral("赵兰"), 8, QStringLiteral("住院病历")));
    EXPECT_TRUE(exists(QStringLiteral("李梅"), 70, QStringLiteral("住院病历")));
    // After deletion, both the name box and currentPatient still hold the deleted patient's name
    // rather than being cleared.
    EXPECT_EQ(nameBox, QStringLiteral("李梅"));
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("李梅"));
    EXPECT_EQ(endings, 1);
}

// Only this patient has files, so an empty library afterwards shows that each key and each
// numbered copy from everyKeyAndTwoCopies was removed.
TEST_F(PatientDeletionTest, DeletionRemovesAFileOfEveryKeyAndTheNumberedCopies)
{
    seed(PatientState::InHospital, {.number = 9, .name = QStringLiteral("孙丽")});
    for (const QString &key : everyKeyAndTwoCopies())
        writeRecord(QStringLiteral("孙丽"), 9, key);
    remove(PatientState::InHospital, QStringLiteral("9"));
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("病人删除成功"));
    EXPECT_TRUE(libraryFiles().isEmpty()) << S(libraryFiles().join(QLatin1Char(' ')));
}

// Each case resets the prompter and the ending count, and scripts Cancel only where a question is
// asked. Rows 7 and 8 and every file must stay, and the ending still happens once.
TEST_F(PatientDeletionTest, PathsThatDeleteNothingStillEndByClosingThePatient)
{
    const struct {
        const char *what;
        bool open;
        QString number;
        std::optional<Prompter::Answer> answer;
        QStringList messages;
    } cases[] = {
        {"cancel", true, QStringLiteral("7"), Prompter::Answer::Cancel,
         {QStringLiteral("你确定要删除患者李梅病历吗？\r\n\r\n注意：删除后病历不可恢复！")}},
        {"no patient open", false, QStringLiteral("7"), std::nullopt, {}},
        {"nothing selected", true, QString(), std::nullopt,
         {QStringLiteral("在病人列表中找不到所选病人，病人未删除。\r\n请重新选择病人。")}},
    };
    seedPatient(PatientState::InHospital);
    const QStringList filesBefore = libraryFiles();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        endings = 0;
        if (c.answer)
            prompter.messageAnswers.push_back(*c.answer);
        remove(PatientState::InHospital, c.number, c.open);
        EXPECT_EQ(prompter.messages(), c.messages);
        EXPECT_EQ(numbers(PatientState::InHospital), (QList<int>{7, 8}));
        EXPECT_EQ(libraryFiles(), filesBefore);
        EXPECT_EQ(endings, 1);
    }
}

// The trigger makes the row's deletion fail. Because the row goes before the files, the file list
// must match the one taken before the call.
TEST_F(PatientDeletionTest, FailedRowDeletionLeavesEveryDocumentInPlace)
{
    seedPatient(PatientState::Discharged);
    execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON 出院病人 BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QStringList filesBefore = libraryFiles();
    remove(PatientState::Discharged);
    // The database's own message names the file and the cause.
    EXPECT_TRUE(prompter.messages().last().startsWith(QStringLiteral("病人删除失败\r\n数据库 库.mdb 无法写入：")))
        << S(prompter.messages().last());
    EXPECT_EQ(numbers(PatientState::Discharged), (QList<int>{7, 8}));
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(endings, 1);
}

// A patient whose only file is the admission record is deleted in full, which leaves the
// in-hospital table empty.
TEST_F(PatientDeletionTest, OnlyTheAdmissionRecordIsDeletedWithTheRow)
{
    seed(PatientState::InHospital, {.number = 9, .name = QStringLiteral("孙丽")});
    writeRecord(QStringLiteral("孙丽"), 9, QStringLiteral("住院病历"));
    remove(PatientState::InHospital, QStringLiteral("9"));
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("病人删除成功"));
    EXPECT_FALSE(exists(QStringLiteral("孙丽"), 9, QStringLiteral("住院病历")));
    EXPECT_TRUE(numbers(PatientState::InHospital).isEmpty());
}

TEST_F(PatientDeletionTest, UnreachableDatabaseDeletesNothing)
{
    seedPatient(PatientState::InHospital);
    // The wrong password makes the connection fail before anything is asked or deleted, so the
    // only message is the connection failure.
    settings.databasePassword = QStringLiteral("不对的密码");
    const QStringList filesBefore = libraryFiles();
    remove(PatientState::InHospital);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("数据库连接失败")});
    EXPECT_EQ(libraryFiles(), filesBefore);
    // The password is cleared before numbers() reads the table back, so that read is not made with
    // the wrong one.
    settings.databasePassword.clear();
    EXPECT_EQ(numbers(PatientState::InHospital), (QList<int>{7, 8}));
}

} // namespace
