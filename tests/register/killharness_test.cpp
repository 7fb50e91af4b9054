// The kill harness: each change of a patient that touches rows and record files (修改 of a name,
// 登记, 出科, 删除) runs in a child process through the program's own windows and commands, with a
// preloaded counter that kills it with SIGKILL before its first, second, … file call (rename,
// link, unlink, write, truncate, sync). After every kill the program starts again on what the kill
// left, and row, record files and tables must agree: the patient's row and each of his record
// files carry one name and number, a registration left its row and admission record together or
// neither, the patient is in exactly one table, and no journal or temporary file stays behind.
#include "patientops_fixture.h"

#include "ewddocument.h"
#include "ewdformat.h"
#include "patientjournal.h"
#include "templatesource.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <map>

using namespace corvalen;
using namespace corvalen::test;

namespace {

enum class Operation { Edit, Register, Discharge, Delete };

struct KillCase {
    const char *name;
    Operation operation;
    const char *argument;  // the child's operation word
    const char *completed; // the message of the change carried through without a kill
    const char *question = nullptr; // asked before it
    const char *finished = nullptr;  // the outcome of the change carried through
    bool killsAfterCommit = true;    // some file calls follow the database's commit
};

void PrintTo(const KillCase &c, std::ostream *os) { *os << c.name; }

const QStringList kKeys = {QStringLiteral("住院病历"), QStringLiteral("病程记录"), QStringLiteral("手术记录")};

/** What a run directory holds after a restart, as far as the patients are concerned. */
struct Ward {
    std::map<PatientState, std::map<int, QVariantMap>> rows;
    std::map<QString, QByteArray> files; // 病历库, by file name
};

class KillHarnessTest : public PatientOpsTest, public ::testing::WithParamInterface<KillCase> {
protected:
    void SetUp() override
    {
        PatientOpsTest::SetUp();
        QString error;
        ASSERT_GT(BuildMissingFormatTemplates(QStringLiteral(CORVALEN_SOURCE_DIR "/templates/格式模板"),
                                              run.file(QStringLiteral("格式模板")), &error),
                  0)
            << S(error);
        // 张医生 is a user of the ward and its 主管医生, as after his first start.
        DbConnection users;
        ASSERT_EQ(DbConnectAccess(users, run.file(QStringLiteral("mbk.mdb")), QString()), 1);
        ASSERT_TRUE(DbExecute(users, QStringLiteral("INSERT INTO 用户 (用户, 密码, 级别, 密码记忆) VALUES (?, ?, ?, 0)"),
                              {QStringLiteral("张医生"), QStringLiteral("-"), QStringLiteral("主任")}));
        execute(QStringLiteral("INSERT INTO 主管医生 (医生姓名) VALUES ('张医生')"));
        seed(PatientState::InHospital, {.number = 1001, .name = QStringLiteral("张三")});
        for (const QString &key : kKeys)
            writeRecord(QStringLiteral("张三"), 1001, key, ("张三的" + key + "，一行也不能丢。").toUtf8());
        before = read(run.path());
    }

    /** Copies the prepared run directory for one kill point. */
    static void copyTree(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
            if (it.fileInfo().isDir())
                QDir().mkpath(target);
            else
                ASSERT_TRUE(QFile::copy(path, target)) << S(target);
        }
    }

    struct ChildRun {
        QProcess::ExitStatus status = QProcess::NormalExit;
        int code = 0;
        long calls = -1;
        QStringList messages;
    };

    ChildRun runChild(const QString &runDirectory, long killAt)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KILLPOINT_LIBRARY));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (killAt > 0)
            env.insert(QStringLiteral("CORVALEN_KILL_AT"), QString::number(killAt));
        else
            env.remove(QStringLiteral("CORVALEN_KILL_AT"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(KILL_CHILD), {QString::fromLatin1(GetParam().argument), runDirectory});
        EXPECT_TRUE(child.waitForFinished(60000)) << "child did not end";
        ChildRun result;
        result.status = child.exitStatus();
        result.code = child.exitCode();
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("calls ")))
                result.calls = line.mid(6).toLong();
            else if (line.startsWith(QLatin1String("message ")))
                result.messages << line.mid(8);
        }
        if (result.status != QProcess::CrashExit && result.code != 0)
            ADD_FAILURE() << S(QString::fromUtf8(child.readAllStandardError()));
        return result;
    }

    static Ward read(const QString &runDirectory)
    {
        Ward ward;
        DbConnection connection;
        EXPECT_EQ(DbConnectAccess(connection, QDir(runDirectory).filePath(QStringLiteral("库.mdb")), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        for (PatientState state : {PatientState::InHospital, PatientState::PendingSettlement,
                                   PatientState::Discharged}) {
            EXPECT_EQ(DbOpenTable(set, PatientTableName(state)), 1);
            DbMoveFirst(set);
            for (int i = 0; i < recordCount(set); ++i, DbMoveNext(set)) {
                QVariantMap fields;
                for (const char16_t *field : {u"住院号", u"姓名", u"性别", u"年龄", u"住址", u"诊断", u"入院日期",
                                              u"日期部分", u"月部分", u"床号", u"主管医生"})
                    fields.insert(QString::fromUtf16(field), set.value(QString::fromUtf16(field)));
                ward.rows[state][fields.value(QStringLiteral("住院号")).toInt()] = fields;
            }
        }
        DbCloseRecordSet(set);
        const QDir library(QDir(runDirectory).filePath(QStringLiteral("病历库")));
        for (const QString &name : library.entryList(QDir::Files | QDir::Hidden)) {
            QFile file(library.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << S(name);
            ward.files[name] = file.readAll();
        }
        return ward;
    }

    /** The restart: what the program does before its login window, half a minute or more later. */
    void restart(const QString &runDirectory, ScriptedPrompter &startPrompter)
    {
        RemoveLeftoverSaveFiles(runDirectory, QDateTime::currentDateTime().addSecs(1));
        ProgramValues start;
        start.runDirectory = runDirectory;
        start.settings = &settings;
        start.prompter = &startPrompter;
        FinishInterruptedChanges(start, nullptr);
    }

    /** Row ↔ files ↔ tables after the restart; returns which outcome the kill point came to. */
    QString check(const QString &runDirectory, const Ward &ward)
    {
        const KillCase &c = GetParam();
        EXPECT_FALSE(QFileInfo::exists(PatientJournalPath(runDirectory)));
        for (const auto &[name, bytes] : ward.files)
            EXPECT_FALSE(QRegularExpression(QStringLiteral("\\.ewd\\.[A-Za-z0-9]{6}$")).match(name).hasMatch()) << S(name);

        // 张三 1001 is in exactly one table.
        std::vector<PatientState> holding;
        for (const auto &[state, rows] : ward.rows)
            if (rows.count(1001))
                holding.push_back(state);
        const QVariantMap seeded = before.rows.at(PatientState::InHospital).at(1001);
        const auto files = [&](const QString &name) {
            std::map<QString, QByteArray> expected;
            for (const QString &key : kKeys)
                expected[name + QStringLiteral("1001") + key + QStringLiteral(".ewd")] =
                    before.files.at(QStringLiteral("张三1001") + key + QStringLiteral(".ewd"));
            return expected;
        };
        const auto without1004 = [](std::map<QString, QByteArray> all) {
            std::erase_if(all, [](const auto &entry) { return entry.first.startsWith(QStringLiteral("赵六1004")); });
            return all;
        };

        switch (c.operation) {
        case Operation::Edit: {
            EXPECT_EQ(holding, std::vector<PatientState>{PatientState::InHospital});
            if (holding.size() != 1)
                return QStringLiteral("broken");
            const QVariantMap row = ward.rows.at(PatientState::InHospital).at(1001);
            const QString name = row.value(QStringLiteral("姓名")).toString();
            EXPECT_TRUE(name == QStringLiteral("张三") || name == QStringLiteral("张三丰")) << S(name);
            QVariantMap unchanged = row;
            unchanged.insert(QStringLiteral("姓名"), seeded.value(QStringLiteral("姓名")));
            EXPECT_EQ(unchanged, seeded);
            // Every record under the row's name, whole, and none under the other.
            EXPECT_EQ(ward.files, files(name));
            return name;
        }
        case Operation::Register: {
            EXPECT_EQ(holding, std::vector<PatientState>{PatientState::InHospital});
            EXPECT_EQ(without1004(ward.files), files(QStringLiteral("张三")));
            const bool row = ward.rows.at(PatientState::InHospital).count(1004) > 0;
            const QString record = QStringLiteral("赵六1004住院病历.ewd");
            EXPECT_EQ(row, ward.files.count(record) > 0) << "row and admission record together or neither";
            for (const auto &[state, rows] : ward.rows)
                if (state != PatientState::InHospital)
                    EXPECT_EQ(rows.count(1004), 0u);
            if (row) {
                EXPECT_EQ(ward.rows.at(PatientState::InHospital).at(1004).value(QStringLiteral("姓名")).toString(),
                          QStringLiteral("赵六"));
                doc::EwdDocument document;
                EXPECT_TRUE(doc::loadEwdData(ward.files.at(record), document)) << "the admission record opens";
            }
            EXPECT_EQ(without1004(ward.files).size() + (row ? 1 : 0), ward.files.size());
            return row ? QStringLiteral("registered") : QStringLiteral("not registered");
        }
        case Operation::Discharge: {
            EXPECT_EQ(holding.size(), 1u);
            if (holding.size() != 1)
                return QStringLiteral("broken");
            EXPECT_TRUE(holding[0] == PatientState::InHospital || holding[0] == PatientState::Discharged);
            EXPECT_EQ(ward.rows.at(holding[0]).at(1001), seeded);
            EXPECT_EQ(ward.files, files(QStringLiteral("张三")));
            return holding[0] == PatientState::Discharged ? QStringLiteral("discharged") : QStringLiteral("in hospital");
        }
        case Operation::Delete: {
            EXPECT_LE(holding.size(), 1u);
            if (holding.empty()) {
                EXPECT_TRUE(ward.files.empty()) << "a deleted patient leaves no record behind";
                return QStringLiteral("deleted");
            }
            EXPECT_EQ(holding[0], PatientState::InHospital);
            EXPECT_EQ(ward.rows.at(holding[0]).at(1001), seeded);
            EXPECT_EQ(ward.files, files(QStringLiteral("张三")));
            return QStringLiteral("kept");
        }
        }
        return {};
    }

    Ward before;
};

TEST_P(KillHarnessTest, EveryKillPointLeavesRowFilesAndTablesAgreeing)
{
    const KillCase &c = GetParam();

    // Without a kill: the change goes through and says so; this run also counts the file calls.
    QTemporaryDir whole;
    ASSERT_NO_FATAL_FAILURE(copyTree(run.path(), whole.path()));
    const ChildRun complete = runChild(whole.path(), 0);
    ASSERT_EQ(complete.status, QProcess::NormalExit);
    QStringList told;
    if (c.question)
        told << QString::fromUtf8(c.question);
    told << QString::fromUtf8(c.completed);
    told.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    ASSERT_EQ(complete.messages, told);
    ASSERT_GT(complete.calls, 0) << "the counter was not preloaded";
    const QString finished = check(whole.path(), read(whole.path()));
    EXPECT_EQ(finished, QString::fromUtf8(c.finished));

    std::map<QString, int> outcomes;
    for (long at = 1; at <= complete.calls; ++at) {
        SCOPED_TRACE("killed before file call " + std::to_string(at) + " of " + std::to_string(complete.calls));
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(copyTree(run.path(), dir.path()));
        const ChildRun killed = runChild(dir.path(), at);
        ASSERT_EQ(killed.status, QProcess::CrashExit);
        EXPECT_EQ(killed.code, SIGKILL);
        ScriptedPrompter startPrompter;
        restart(dir.path(), startPrompter);
        for (const QString &text : startPrompter.messages())
            EXPECT_FALSE(text.contains(QStringLiteral("无法"))) << S(text);
        ++outcomes[check(dir.path(), read(dir.path()))];
    }
    // Where file steps follow the commit, kills fall on both sides of it, and those after it end
    // in the finished change. A state move is one commit: every kill leaves the patient where he was.
    if (c.killsAfterCommit)
        EXPECT_GT(outcomes[finished], 0);
    else
        EXPECT_EQ(outcomes.count(finished), 0u);
    EXPECT_GT(outcomes.size() - outcomes.count(finished), 0u) << "no kill fell before the commit";
    for (const auto &[outcome, count] : outcomes)
        std::cout << c.name << ": " << count << " kill points end " << outcome.toStdString() << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KillHarnessTest,
    ::testing::Values(KillCase{"RenameByEdit", Operation::Edit, "edit", "病人信息修改成功", nullptr, "张三丰"},
                      KillCase{"Registration", Operation::Register, "register", "病人登记成功", nullptr,
                               "registered"},
                      KillCase{"Discharge", Operation::Discharge, "discharge", "病历出科成功", nullptr,
                               "discharged", false},
                      KillCase{"Deletion", Operation::Delete, "delete", "病人删除成功",
                               "你确定要删除患者张三病历吗？\r\n\r\n注意：删除后病历不可恢复！", "deleted"}),
    [](const ::testing::TestParamInfo<KillCase> &info) { return std::string(info.param.name); });

} // namespace
