// What the doctor sees when 库.mdb is damaged, foreign or held by another program, and when the
// run directory cannot be written: one message naming the file, never a shorter list or a success.

#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "damagedfile.h"
#include "mainwindowfixture.h"
#include "readonlydir.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>


#include <chrono>
#include <thread>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// SetUp writes this many rows so 在院病人 outgrows one page, since ZeroFirstLeafPage returns false for
// a single-page table and the ZeroedTablePage case asserts it succeeds. The lock test also expects
// exactly this many rows listed.
constexpr int kWardSize = 300;

// The four expected texts share the part naming 库.mdb and differ only after the colon. Each case
// compares the prompter's whole output with one of them, so a shorter or different cause fails.
const QString kDamaged = QStringLiteral("数据库 库.mdb 已损坏或无法读取：文件已损坏");
const QString kForeign = QStringLiteral("数据库 库.mdb 已损坏或无法读取：文件不是本程序的数据库，或数据库密码不对");
const QString kLocked = QStringLiteral("数据库 库.mdb 已损坏或无法读取：另一个程序正占用该文件，请稍后再试");
const QString kOtherProgramsTables =
    QStringLiteral("数据库 库.mdb 已损坏或无法读取：文件中没有本程序的表，不是本程序的数据库");

// Each kind has its own branch in damage(), and each appears once in the parameter table below.
enum class Damage { ZeroedTablePage, TruncatedFile, ForeignFile, ForeignDatabase, WriteLockHeld };

struct DamageCase {
    const char *name;
    Damage damage;
    QString message;
    // In the table this is false only for ZeroedTablePage. There only a page of 在院病人 is zeroed, so
    // the rest of the file still reads when the window opens.
    bool toldAtCreation;   // the creation reads 其他药物 of the same file
    // Decides whether OnMenuHospitalName gets as far as its input prompt or stops at the damage
    // message.
    bool nameTableIntact;  // 备份, which holds the hospital name, is readable
};

// Lets gtest print a failing parameter by its name rather than dumping the struct's bytes.
void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

class DatabaseFailureTest : public MainWindowFixture, public ::testing::WithParamInterface<DamageCase> {
protected:
    // Each damage acts on a file that already holds kWardSize committed rows. The rows are written
    // through the program's own Db calls before damage() runs.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstallRun());
        DbConnection connection;
        RecordSet set;
        // The Db calls report success as 1, which every step here asserts.
        ASSERT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("在院病人")), 1);
        // The rows are written inside one transaction, and commit() must succeed before the rows
        // count as stored.
        DbTransaction transaction(connection);
        for (int i = 1; i <= kWardSize; ++i)
            ASSERT_TRUE(WritePatientRow(set, {i, QStringLiteral("病人") + QString::number(i)}));
        ASSERT_TRUE(transaction.commit());
    }

    void damage(Damage kind)
    {
        // Only the TruncatedFile branch opens this. It is declared before the switch so no case
        // label jumps over its construction.
        QFile file(library());
        switch (kind) {
        case Damage::ZeroedTablePage:
            ASSERT_TRUE(ZeroFirstLeafPage(library(), QStringLiteral("在院病人")));
            break;
        case Damage::TruncatedFile: {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            file.close();
            // Keeps the first half of the bytes, so for example 40960 bytes become 20480.
            // ReplaceFile writes them under a new inode.
            ASSERT_TRUE(ReplaceFile(library(), bytes.left(bytes.size() / 2)));
            break;
        }
        case Damage::ForeignFile:
            // 400 copies of a tab-separated text line give a file of plain text rather than a
            // database.
            ASSERT_TRUE(ReplaceFile(library(), QByteArray("病人名单\t住院号\r\n").repeated(400)));
            break;
        case Damage::ForeignDatabase: {
            // The file is removed first so sqlite3_open creates a new database. The result is a
            // readable database whose only table is 账目.
            ASSERT_TRUE(QFile::remove(library()));
            ForeignHandle other(library());
            ASSERT_TRUE(other.exec("CREATE TABLE 账目 (金额 INTEGER); INSERT INTO 账目 VALUES (12)"));
            break;
        }
        case Damage::WriteLockHeld:
            // Kept in the fixture rather than as a local, so the exclusive transaction outlives
            // damage() and is held for the whole test. The handle is closed only when the fixture
            // is destroyed.
            lock = std::make_unique<ForeignHandle>(library());
            // BEGIN EXCLUSIVE takes the lock at once instead of at the first write.
            ASSERT_TRUE(lock->exec("BEGIN EXCLUSIVE"));
            break;
        }
    }

    int listed() const { return window->patientListModel()->rowCount(); }
    /** The messages shown since the last clear, one per line, readable in a failure report. */
    std::string told() const { return S(prompter.messages().join(QLatin1Char('\n'))); }

    // Null in every case but WriteLockHeld.
    std::unique_ptr<ForeignHandle> lock;
};

TEST_P(DatabaseFailureTest, TheUserIsToldAndSeesNoPartOfTheList)
{
    const DamageCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(damage(c.damage));

    const std::string message = S(c.message);
    MainWindow &w = open();
    // Opening either shows the message at once or shows nothing. Clearing afterwards makes each
    // later check count only what one step told.
    EXPECT_EQ(told(), c.toldAtCreation ? message : std::string());
    prompter.clear();

    get<QRadioButton>(QStringLiteral("单选框1"))->click();
    EXPECT_EQ(told(), message);
    EXPECT_EQ(listed(), 0);
    EXPECT_FALSE(get<QLabel>(QStringLiteral("透明标签2"))->isVisibleTo(&w)) << "no count of an unread list";
    prompter.clear();

    // Three more ways of reloading the list must each fail the same way: one message and no rows.
    w.patientList().OnMenuSortByInpatientNumber();
    EXPECT_EQ(told(), message);
    EXPECT_EQ(listed(), 0);
    prompter.clear();

    w.patientList().ListPatientsByDiagnosis();
    EXPECT_EQ(told(), message);
    EXPECT_EQ(listed(), 0);
    prompter.clear();

    // Nothing to change is offered from a file that cannot be read, and nothing is stored in it.
    w.OnMenuHospitalName();
    // Exactly one prompt, either the input asking for the name or the damage message, but never
    // both.
    ASSERT_EQ(prompter.calls.size(), 1);
    if (c.nameTableIntact) {
        EXPECT_EQ(prompter.calls[0].kind, ScriptedPrompter::Call::Input); // cancelled by the script
    } else {
        EXPECT_EQ(prompter.calls[0].kind, ScriptedPrompter::Call::Message);
        EXPECT_EQ(S(prompter.calls[0].text), message);
    }
    // The title keeps the old hospital name, so no new name was taken or shown.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("仁和医院Corvalen"));
}

// The last argument names each instance after DamageCase::name, so a failure reads as, for
// example, Damages/DatabaseFailureTest.TheUserIsToldAndSeesNoPartOfTheList/TruncatedFile.
INSTANTIATE_TEST_SUITE_P(
    Damages, DatabaseFailureTest,
    ::testing::Values(DamageCase{"ZeroedTablePage", Damage::ZeroedTablePage, kDamaged, false, true},
                      DamageCase{"TruncatedFile", Damage::TruncatedFile, kDamaged, true, false},
                      DamageCase{"ForeignFile", Damage::ForeignFile, kForeign, true, false},
                      DamageCase{"ForeignDatabase", Damage::ForeignDatabase, kOtherProgramsTables, true, false},
                      DamageCase{"WriteLockHeld", Damage::WriteLockHeld, kLocked, true, false}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// Reuses the fixture's SetUp with its kWardSize rows but takes no parameter.
class DatabaseLockTest : public DatabaseFailureTest {};

TEST_F(DatabaseLockTest, AShortLockByAnotherProgramPassesUnnoticed)
{
    MainWindow &w = open();
    prompter.clear();
    // Another handle takes the exclusive lock and a thread commits after a sixth of the busy
    // timeout. The click must wait out the lock within that timeout instead of reporting it.
    ForeignHandle other(library());
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDbBusyTimeoutMs / 6));
        other.exec("COMMIT");
    });
    get<QRadioButton>(QStringLiteral("单选框1"))->click();
    // Joined before the checks so the commit has run and `other` is not destroyed while the thread
    // still uses it.
    release.join();
    EXPECT_EQ(told(), "");
    EXPECT_EQ(listed(), kWardSize);
    EXPECT_EQ(get<QLabel>(QStringLiteral("透明标签2"))->text(), QStringLiteral("在院患者300人"));
    (void)w;
}

TEST_F(DatabaseLockTest, HospitalNameOnAReadOnlyRunDirectoryIsNotReportedAsStored)
{
    MainWindow &w = open();
    prompter.clear();
    {
        // Read-only only inside this block, so the check at the end can open the file again.
        ReadOnlyDirectory readOnly(run.path());
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this file system lets every write through";
        // One scripted answer accepts the input with a new name. The write under the read-only
        // directory must then fail.
        prompter.inputAnswers.push_back({true, QStringLiteral("第一人民医院")});
        w.OnMenuHospitalName();
    }
    // Exactly two calls: the input, then the message that the name was not stored.
    ASSERT_EQ(prompter.calls.size(), 2);
    EXPECT_EQ(prompter.calls[0].kind, ScriptedPrompter::Call::Input);
    EXPECT_EQ(prompter.calls[1].text,
              QStringLiteral("医院名称未能保存。\r\n数据库 库.mdb 无法写入：文件或其所在文件夹不允许写入"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("仁和医院Corvalen"));

    // A separate connection reads 备份 to confirm that the refused name never reached the file.
    DbConnection c;
    RecordSet set;
    ASSERT_EQ(DbConnectAccess(c, library(), QString()), 1);
    DbSetConnection(set, c);
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("备份")), 1);
    QString stored;
    DbReadText(set, QStringLiteral("医院名称"), stored);
    EXPECT_NE(stored, QStringLiteral("第一人民医院"));
}

} // namespace
