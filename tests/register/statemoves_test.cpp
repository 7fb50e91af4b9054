// State moves on installed run directories: every move from each source list, the refusals, the
// moved row with its derived texts computed again, files left in place, and moves that fail
// leaving both tables as they were.
#include "statemoves.h"

#include "patientops_fixture.h"

using namespace corvalen;
using namespace corvalen::test;

namespace {

const QDateTime kAdmitted(QDate(2008, 3, 5), QTime(15, 20, 7));

class StateMoveTest : public PatientOpsTest {
protected:
    PatientCommandContext context(std::optional<PatientState> shown, const QString &number,
                                  bool open = true)
    {
        return PatientCommandContext{values, nullptr, {shown, number}, open, [this] { ++refreshes; }};
    }
    // Defaults the selected number to "7", the patient that seedPatient places in the shown list,
    // so most tests only name the lists.
    void move(std::optional<PatientState> shown, PatientState target, const QString &number = QStringLiteral("7"),
              bool open = true)
    {
        PatientCommandContext c = context(shown, number, open);
        MoveSelectedPatient(c, connection, set, target);
    }
    /** One patient in `state` whose stored derived texts are wrong, so that their recomputation shows. */
    void seedPatient(PatientState state)
    {
        seed(state, {.number = 7, .name = QStringLiteral("李梅"), .age = 36, .doctor = QStringLiteral("王医生"),
                     .bed = 21, .admitted = kAdmitted, .datePart = QStringLiteral("旧日期"),
                     .monthPart = QStringLiteral("旧月")});
        // Patient 8 stays in the source list in every move, showing that only the selected row
        // leaves it.
        seed(state, {.number = 8, .name = QStringLiteral("赵兰")});
        // Two record files for patient 7; the move test compares the library's file list before
        // and after to check that moving a row renames or deletes none of them.
        writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("住院病历"));
        writeRecord(QStringLiteral("李梅"), 7, QStringLiteral("出院记录"));
    }
    QList<int> all(PatientState state) const { return numbers(state); }

    DbConnection connection;
    RecordSet set;
    // Counts calls of the context's refresh callback; each test that checks it expects exactly one
    // call, whether the move succeeds or is refused.
    int refreshes = 0;
};

struct MoveCase {
    const char *what;
    PatientState shown;
    PatientState target;
    QString message;
};

class StateMoveFromList : public StateMoveTest, public ::testing::WithParamInterface<MoveCase> {};

// Six cases cover each of the three target lists from each of the other two; the expected message
// depends only on the target, never on the source.
INSTANTIATE_TEST_SUITE_P(
    Moves, StateMoveFromList,
    ::testing::Values(
        MoveCase{"PendingFromInHospital", PatientState::InHospital, PatientState::PendingSettlement,
                 QStringLiteral("病历待结账成功")},
        MoveCase{"PendingFromDischarged", PatientState::Discharged, PatientState::PendingSettlement,
                 QStringLiteral("病历待结账成功")},
        MoveCase{"DischargeFromInHospital", PatientState::InHospital, PatientState::Discharged,
                 QStringLiteral("病历出科成功")},
        MoveCase{"DischargeFromPending", PatientState::PendingSettlement, PatientState::Discharged,
                 QStringLiteral("病历出科成功")},
        MoveCase{"ReturnFromPending", PatientState::PendingSettlement, PatientState::InHospital,
                 QStringLiteral("病历返院成功")},
        MoveCase{"ReturnFromDischarged", PatientState::Discharged, PatientState::InHospital,
                 QStringLiteral("病历返院成功")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_P(StateMoveFromList, RowMovesWithItsValuesAndFreshDerivedTextsAndFilesStay)
{
    const MoveCase &c = GetParam();
    seedPatient(c.shown);
    const QStringList filesBefore = libraryFiles();
    // Puts a different name in the shared values first, so the check at the end shows the move
    // loaded the moved patient into them rather than leaving an old value.
    values.currentPatient.patientName = QStringLiteral("旧病人");
    move(c.shown, c.target);

    EXPECT_EQ(prompter.messages(), QStringList{c.message});
    EXPECT_EQ(refreshes, 1);
    // Only the selected number 7 leaves the source; 8 is still there.
    EXPECT_EQ(all(c.shown), QList<int>{8});
    EXPECT_EQ(all(c.target), QList<int>{7});
    const auto moved = row(c.target, 7);
    ASSERT_TRUE(moved);
    EXPECT_EQ((*moved)[QStringLiteral("姓名")].toString(), QStringLiteral("李梅"));
    // Sex, address and diagnosis are not passed to seed in seedPatient, yet are expected here, so
    // they must survive the move from the seeded row unchanged.
    EXPECT_EQ((*moved)[QStringLiteral("性别")].toString(), QStringLiteral("女"));
    EXPECT_EQ((*moved)[QStringLiteral("年龄")].toInt(), 36);
    EXPECT_EQ((*moved)[QStringLiteral("床号")].toInt(), 21);
    EXPECT_EQ((*moved)[QStringLiteral("住址")].toString(), QStringLiteral("城关镇"));
    EXPECT_EQ((*moved)[QStringLiteral("诊断")].toString(), QStringLiteral("腰椎间盘突出症"));
    EXPECT_EQ((*moved)[QStringLiteral("主管医生")].toString(), QStringLiteral("王医生"));
    // The admission time kAdmitted (2008-03-05 15:20:07) is kept as text, and the two derived
    // columns are rebuilt from it as 2008年3月5日 and 3月, replacing the stale 旧日期 and 旧月.
    EXPECT_EQ((*moved)[QStringLiteral("入院日期")].toString(), QStringLiteral("2008-03-05 15:20:07"));
    EXPECT_EQ((*moved)[QStringLiteral("日期部分")].toString(), QStringLiteral("2008年3月5日"));
    EXPECT_EQ((*moved)[QStringLiteral("月部分")].toString(), QStringLiteral("3月"));
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("李梅"));
    EXPECT_EQ(values.currentPatient.bedNumber, 21);
}

// shown is optional in the type, but every case sets it, and the test dereferences it to pick the
// selected number.
struct RefusalCase {
    const char *what;
    std::optional<PatientState> shown;
    PatientState target;
    bool open;
    QString message;
};

class StateMoveRefused : public StateMoveTest, public ::testing::WithParamInterface<RefusalCase> {};

// The first three cases ask for a move into the list already shown; the last three name a valid
// source but have no patient open. A case's message is shared by both refusals with the same
// target.
INSTANTIATE_TEST_SUITE_P(
    Refusals, StateMoveRefused,
    ::testing::Values(
        RefusalCase{"PendingWhilePendingShown", PatientState::PendingSettlement,
                    PatientState::PendingSettlement, true, QStringLiteral("操作错误，请选择在院病人！")},
        RefusalCase{"DischargeWhileDischargedShown", PatientState::Discharged, PatientState::Discharged,
                    true, QStringLiteral("操作错误，请选择已待结病人！")},
        RefusalCase{"ReturnWhileInHospitalShown", PatientState::InHospital, PatientState::InHospital, true,
                    QStringLiteral("操作错误，请选择已出院病人！")},
        RefusalCase{"PendingWithNoPatientOpen", PatientState::InHospital, PatientState::PendingSettlement,
                    false, QStringLiteral("操作错误，请选择在院病人！")},
        RefusalCase{"DischargeWithNoPatientOpen", PatientState::PendingSettlement, PatientState::Discharged,
                    false, QStringLiteral("操作错误，请选择已待结病人！")},
        RefusalCase{"ReturnWithNoPatientOpen", PatientState::Discharged, PatientState::InHospital, false,
                    QStringLiteral("操作错误，请选择已出院病人！")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_P(StateMoveRefused, ShowsItsMessageChangesNoTableAndRefreshes)
{
    const RefusalCase &c = GetParam();
    // Seeds one patient per table, numbered 7 plus the state's integer value, so each table holds
    // a different number as long as the enumerators differ.
    for (PatientState state : {PatientState::InHospital, PatientState::PendingSettlement,
                               PatientState::Discharged})
        seed(state, {.number = 7 + static_cast<int>(state), .name = QStringLiteral("李梅")});
    // Selects the number that really is in the shown table, so the refusal comes from the state or
    // open check and not from a missing selection.
    move(c.shown, c.target, QString::number(7 + static_cast<int>(*c.shown)), c.open);
    EXPECT_EQ(prompter.messages(), QStringList{c.message});
    EXPECT_EQ(refreshes, 1);
    for (PatientState state : {PatientState::InHospital, PatientState::PendingSettlement,
                               PatientState::Discharged})
        EXPECT_EQ(all(state), QList<int>{7 + static_cast<int>(state)});
}

TEST_F(StateMoveTest, NothingSelectedMovesNothing)
{
    seedPatient(PatientState::InHospital);
    // An empty number cannot match any row, so the lookup fails and the not-found message is
    // shown.
    move(PatientState::InHospital, PatientState::Discharged, QString());
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("在病人列表中找不到所选病人，病人未移动。\r\n请重新选择病人。")});
    EXPECT_EQ(all(PatientState::InHospital), (QList<int>{7, 8}));
    EXPECT_TRUE(all(PatientState::Discharged).isEmpty());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(StateMoveTest, FailedWriteLeavesBothTablesAsTheyWere)
{
    // One case blocks the insert into the target, the other blocks the delete from the source;
    // both expect the same message and both tables unchanged, so a failed delete must not leave
    // the inserted copy behind.
    const struct {
        const char *what;
        QString trigger;
        QString message;
    } cases[] = {
        {"target refuses the row",
         QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 出院病人 BEGIN SELECT RAISE(ABORT, 'no'); END"),
         QStringLiteral("病人资料无法写入，病人未移动。")},
        {"source refuses the deletion",
         QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON 在院病人 BEGIN SELECT RAISE(ABORT, 'no'); END"),
         QStringLiteral("病人资料无法写入，病人未移动。")},
    };
    seedPatient(PatientState::InHospital);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        execute(c.trigger);
        // Clears earlier messages so each case sees only its own prompt.
        prompter.clear();
        move(PatientState::InHospital, PatientState::Discharged);
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(all(PatientState::InHospital), (QList<int>{7, 8}));
        EXPECT_TRUE(all(PatientState::Discharged).isEmpty());
        // Drops the trigger so the next case can create one with the same name and only its own
        // block is in force.
        execute(QStringLiteral("DROP TRIGGER refuse"));
    }
}

TEST_F(StateMoveTest, NumberAlreadyInTheTargetTableIsNotMovedTwice)
{
    seedPatient(PatientState::InHospital);
    // A different person already holds number 7 in the discharged table; the move is refused and
    // that table still holds a single 7 rather than two.
    seed(PatientState::Discharged, {.number = 7, .name = QStringLiteral("别人")});
    move(PatientState::InHospital, PatientState::Discharged);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("目标列表中已有住院号相同的病人，病人未移动。")});
    EXPECT_EQ(all(PatientState::InHospital), (QList<int>{7, 8}));
    EXPECT_EQ(all(PatientState::Discharged), QList<int>{7});
}

} // namespace
