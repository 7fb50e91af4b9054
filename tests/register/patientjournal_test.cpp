// The journal's edges that no kill point reaches: leftovers of saves that are still being made, a
// journal whose files cannot be moved back, and a change another copy of the program is making.
#include "patientjournal.h"

#include "patientops_fixture.h"

#include <QFile>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// Each test starts with in-hospital patient 1001 seeded.
class PatientJournalTest : public PatientOpsTest {
protected:
    void SetUp() override
    {
        PatientOpsTest::SetUp();
        seed(PatientState::InHospital, {.number = 1001, .name = QStringLiteral("张三")});
    }
    // Moves a file's modification time back by the given number of seconds. setFileTime needs the
    // file open, hence ReadWrite.
    static void age(const QString &path, int seconds)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    }
    /** An edit of 张三 1001 to 张三丰 cut short after its first rename. */
    void interruptedEdit()
    {
        // The journal lists two moves but only the first was done. Its target holds "moved before
        // the kill", and the second file still has its old name.
        PatientJournal journal;
        journal.kind = PatientJournal::Kind::Edit;
        journal.oldName = QStringLiteral("张三");
        journal.oldNumber = 1001;
        journal.newName = QStringLiteral("张三丰");
        journal.newNumber = 1001;
        journal.moves = {{QStringLiteral("张三1001住院病历.ewd"), QStringLiteral("张三丰1001住院病历.ewd")},
                         {QStringLiteral("张三1001病程记录.ewd"), QStringLiteral("张三丰1001病程记录.ewd")}};
        QString error;
        ASSERT_TRUE(WritePatientJournal(run.path(), journal, &error)) << S(error);
        writeRecord(QStringLiteral("张三丰"), 1001, QStringLiteral("住院病历"), "moved before the kill");
        writeRecord(QStringLiteral("张三"), 1001, QStringLiteral("病程记录"), "not moved yet");
    }
};

TEST_F(PatientJournalTest, LeftoversOfInterruptedSavesGoAndNothingElse)
{
    // Five library files: a record, the aB3xYz suffix after that record's name, the same suffix
    // after a .txt name, a young1 suffix that is never aged, and a toolong7 suffix. All but the
    // young1 file are aged.
    const QString library = run.file(QStringLiteral("病历库"));
    const QStringList names = {QStringLiteral("张三1001住院病历.ewd.aB3xYz"), QStringLiteral("张三1001住院病历.ewd"),
                               QStringLiteral("张三1001住院病历.ewd.young1"), QStringLiteral("说明.txt.aB3xYz"),
                               QStringLiteral("张三1001住院病历.ewd.toolong7")};
    for (const QString &name : names) {
        QFile file(QDir(library).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    for (const QString &name : {names[0], names[1], names[3], names[4]})
        age(QDir(library).filePath(name), 120);
    QFile template_(run.file(QStringLiteral("格式模板/男中医住院病历.ewd.Q1w2E3")));
    ASSERT_TRUE(template_.open(QIODevice::WriteOnly));
    template_.close();
    age(template_.fileName(), 120);

    // Only two files are removed: the aged aB3xYz leftover of the record name and the template's
    // aged leftover. No message is shown.
    FinishInterruptedChanges(values, nullptr);
    QStringList kept = libraryFiles();
    kept.sort();
    QStringList expected{names[1], names[2], names[3], names[4]};
    expected.sort();
    EXPECT_EQ(kept, expected);
    EXPECT_FALSE(template_.exists());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(PatientJournalTest, JournalThatCannotBeSettledHoldsBackTheNextChangeUntilItCan)
{
    interruptedEdit();
    // The old name is taken again by a file of its own: the moved record cannot go back yet.
    writeRecord(QStringLiteral("张三"), 1001, QStringLiteral("住院病历"), "in the way");
    // With the old name occupied, settling cannot move the record back. The refusal names the
    // moved file and the journal stays.
    const QString refusal = SettleBeforeChange(run.path(), QString());
    EXPECT_EQ(refusal, QStringLiteral("上次对病人“张三”的改动没有完成，病历文件“张三丰1001住院病历.ewd”现在无法改名或删除。"
                                      "请检查病历库文件夹能否写入，然后重新启动程序。\r\n"
                                      "在此之前不能再修改、登记或删除病人。"));
    EXPECT_TRUE(QFileInfo::exists(PatientJournalPath(run.path())));

    // Once the blocker is gone, the same call returns an empty string. Both files are back under
    // the old name, the moved content is restored, and the journal is removed.
    ASSERT_TRUE(QFile::remove(record(QStringLiteral("张三"), 1001, QStringLiteral("住院病历"))));
    EXPECT_EQ(SettleBeforeChange(run.path(), QString()), QString());
    EXPECT_EQ(libraryFiles(), (QStringList{QStringLiteral("张三1001住院病历.ewd"), QStringLiteral("张三1001病程记录.ewd")}));
    EXPECT_EQ(content(record(QStringLiteral("张三"), 1001, QStringLiteral("住院病历"))), "moved before the kill");
    EXPECT_FALSE(QFileInfo::exists(PatientJournalPath(run.path())));
}

TEST_F(PatientJournalTest, ChangeAnotherCopyIsStillMakingIsLeftToIt)
{
    interruptedEdit();
    const QStringList filesBefore = libraryFiles();
    {
        // The lock is held as another copy would hold it. While it lasts, the journal and the
        // files are left alone.
        const PatientChangeLock working(run.path());
        ASSERT_TRUE(working.isLocked());
        FinishInterruptedChanges(values, nullptr);
        EXPECT_EQ(libraryFiles(), filesBefore);
        EXPECT_TRUE(QFileInfo::exists(PatientJournalPath(run.path())));
        // A second lock on the same run directory, built with 0, reports the busy refusal.
        const PatientChangeLock second(run.path(), 0);
        EXPECT_EQ(second.refusal(), QStringLiteral("另一个程序窗口正在修改病人资料，请稍后再试。"));
    }
    // Its lock gone (as when that copy was killed), the next start settles the journal.
    FinishInterruptedChanges(values, nullptr);
    // After the scope the lock is released, and the next start rolls the edit back and says so
    // once.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("上次修改病人“张三”时程序意外中止，修改没有保存。已改名的病历文件已恢复原来的名字。")});
    EXPECT_FALSE(QFileInfo::exists(PatientJournalPath(run.path())));
}

} // namespace
