/*
 * Tests how the run directory is set up and kept. InstallRunDirectory creates databases and tables
 * from the numbered .sql files of a data folder and copies templates, without undoing what a ward
 * has changed. Files and folders get modes limited to the owning account. The database password is
 * set, changed and resumed through ChangeDatabasePassword and corvalen-setup. A lock allows one
 * program per run directory. The file also covers backups and the command-line answers of both
 * programs. Most tests build a run directory with TestRunDir and read results back through the
 * database layer, while the tool tests launch built programs through RunTool and check exit codes,
 * output and the files left behind.
 */
#include "platform/database.h"
#include "platform/installation.h"
#include "platform/settings.h"

#include "platform/commandline.h"
#include "platform/databasecheck.h"
#include "platform/document/ewddocument.h"
#include "platform/document/ewdformat.h"

#include "childprogram.h"
#include "testrundir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace corvalen;
using corvalen::test::RunningProgram;
using corvalen::test::RunTool;
using corvalen::test::TestRunDir;

namespace {

// database names a file in the run directory. Each field is checked by filtering on it, and rows
// is the exact starter row count.
struct TableExpectation {
    const char *database;
    const char *table;
    QStringList fields;
    int rows;
};

// The same fields are expected in all three patient tables.
const QStringList kPatientFields = {
    QStringLiteral("住院号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("年龄"),
    QStringLiteral("住址"), QStringLiteral("诊断"), QStringLiteral("入院日期"), QStringLiteral("日期部分"),
    QStringLiteral("月部分"), QStringLiteral("床号"), QStringLiteral("主管医生")};

// Returns -1 when the file does not connect or the table does not open, so a failure never equals
// a real count. The filter's own result is ignored, and an unknown field simply yields zero rows.
int countRows(const QString &file, const QString &password, const QString &table, const QString &criterion = {})
{
    DbConnection connection;
    RecordSet set;
    if (!DbConnectAccess(connection, file, password))
        return -1;
    DbSetConnection(set, connection);
    if (!DbOpenTable(set, table))
        return -1;
    if (!criterion.isEmpty())
        DbSetFilter(set, criterion);
    return recordCount(set);
}

// Missing parent folders are created first. The result is true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

/** A copy of the repository's data folder that a test may extend. */
QString copyDataFolder(const QTemporaryDir &into)
{
    const QString source = TestRunDir::dataDirectory();
    const QString target = into.filePath(QStringLiteral("data"));
    // Only the .sql files of these three database folders are copied, so templates and other data
    // folders are absent from the copy.
    for (const char *database : {"mbk.mdb", "库.mdb", "操作规范.mdb"}) {
        const QDir from(QDir(source).filePath(QString::fromUtf8(database)));
        // The folder is created even when the source holds no .sql file for it.
        QDir().mkpath(QDir(target).filePath(QString::fromUtf8(database)));
        for (const QString &name : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            QFile::copy(from.filePath(name), QDir(target).filePath(QString::fromUtf8(database) + '/' + name));
    }
    return target;
}

} // namespace

// Each expected table is opened through a fresh connection. Its row count must match exactly, and
// each listed field must be accepted by a filter, which returns 1 only for a field the table has.
// The longer reference lists get lower bounds, and one row is found by a value containing Chinese
// punctuation.
TEST(InstallationTest, FreshRunDirectoryHoldsEveryTableWithItsFieldsAndStarterRows)
{
    TestRunDir run;
    ASSERT_TRUE(run.install()) << run.installError().toStdString();
    for (const char *folder : {"格式模板", "病历库", "模板库", "病历模板"})
        EXPECT_TRUE(QFileInfo(run.file(QString::fromUtf8(folder))).isDir()) << folder;

    const TableExpectation tables[] = {
        {"mbk.mdb", "用户", {"用户", "密码", "级别", "密码记忆"}, 1},
        {"mbk.mdb", "修改", {"名称", "选中", "标题"}, 22},
        {"mbk.mdb", "模板库", {"科别", "诊断", "住院号", "姓名", "性别", "年龄", "住址", "入院日期", "床号", "主管医生"}, 14},
        {"库.mdb", "在院病人", kPatientFields, 0},
        {"库.mdb", "待结病人", kPatientFields, 0},
        {"库.mdb", "出院病人", kPatientFields, 0},
        {"库.mdb", "主管医生", {"医生姓名"}, 0},
        {"库.mdb", "备份", {"医院名称"}, 1},
    };
    for (const TableExpectation &t : tables) {
        SCOPED_TRACE(t.table);
        DbConnection connection;
        RecordSet set;
        ASSERT_EQ(DbConnectAccess(connection, run.file(QString::fromUtf8(t.database)), QString()), 1);
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QString::fromUtf8(t.table)), 1);
        EXPECT_EQ(recordCount(set), t.rows);
        for (const QString &field : t.fields) {
            // A field that exists can be filtered on; an unknown one cannot.
            EXPECT_EQ(DbSetFilter(set, Criterion::equals(field, QStringLiteral("1"))), 1) << field.toStdString();
        }
    }
    EXPECT_GE(countRows(run.file(QStringLiteral("库.mdb")), {}, QStringLiteral("疾病名称")), 50);
    EXPECT_GE(countRows(run.file(QStringLiteral("库.mdb")), {}, QStringLiteral("其他药物")), 30);
    EXPECT_GE(countRows(run.file(QStringLiteral("库.mdb")), {}, QStringLiteral("其他药物"),
                        QStringLiteral("用法='上方三剂，水煎，日一剂，分两次温服。'")),
              1);
    EXPECT_TRUE(QFileInfo::exists(run.file(QStringLiteral("操作规范.mdb"))));
}

// 用户 must start with the 退出记录 row and an empty 级别. In 修改, each row from 选择框1 to 选择框22 is found by
// name and its 选中 read, so a missing name fails the loop.
TEST(InstallationTest, StarterRowsAreTheOnesTheProgramReliesOn)
{
    TestRunDir run;
    ASSERT_TRUE(run.install()) << run.installError().toStdString();
    DbConnection connection;
    RecordSet set;
    ASSERT_EQ(DbConnectAccess(connection, run.file(QStringLiteral("mbk.mdb")), QString()), 1);
    DbSetConnection(set, connection);

    // 用户: the last-user row first, nobody signed in yet, no built-in user.
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("用户")), 1);
    // Starting from a non-empty value makes a failed read visible. If reading 级别 failed, text
    // would keep the user name and the empty check would fail.
    QString text = QStringLiteral("x");
    DbReadText(set, QStringLiteral("用户"), text);
    EXPECT_EQ(text, QStringLiteral("退出记录"));
    DbReadText(set, QStringLiteral("级别"), text);
    EXPECT_EQ(text, QString());

    // 修改: 22 rows in order, exactly one admission format.
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("修改")), 1);
    int formats = 0;
    for (int n = 1; n <= 22; ++n) {
        ASSERT_EQ(DbFind(set, QStringLiteral("名称='选择框%1'").arg(n)), 1) << n;
        bool chosen = false;
        ASSERT_EQ(DbReadBool(set, QStringLiteral("选中"), chosen), 1);
        if (n == 1 || n == 6)
            formats += chosen ? 1 : 0;
    }
    EXPECT_EQ(formats, 1);
}

// Changes made the way a ward makes them must all survive a second InstallRunDirectory over the
// same run directory: a disease deleted, another added, the hospital name set, a template
// replaced. The second run also reports no created database, no created table and no copy of the
// replaced template.
TEST(InstallationTest, RunningAgainChangesNothingTheWardDid)
{
    TestRunDir run;
    ASSERT_TRUE(run.install()) << run.installError().toStdString();
    const QString library = run.file(QStringLiteral("库.mdb"));
    {
        DbConnection connection;
        RecordSet set;
        ASSERT_EQ(DbConnectAccess(connection, library, QString()), 1);
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("疾病名称")), 1);
        ASSERT_EQ(DbFind(set, QStringLiteral("疾病名称='腰椎间盘突出症'")), 1);
        ASSERT_EQ(DbDeleteCurrent(set), 1);
        ASSERT_EQ(DbAddNew(set), 1);
        ASSERT_EQ(DbWriteText(set, QStringLiteral("疾病名称"), QStringLiteral("病区自加")), 1);
        ASSERT_EQ(DbUpdate(set), 1);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("备份")), 1);
        ASSERT_EQ(DbWriteText(set, QStringLiteral("医院名称"), QStringLiteral("第一人民医院")), 1);
        // The move stores the pending hospital name before the connection closes with the block.
        ASSERT_EQ(DbMoveLast(set), 1);
    }
    // Counted after the ward's changes, so the equality checked later shows the second run added
    // no row back.
    const int diseases = countRows(library, {}, QStringLiteral("疾病名称"));
    ASSERT_TRUE(writeFile(run.file(QStringLiteral("格式模板/病程记录.ewd")), "the ward's own template"));

    InstallReport report;
    QString error;
    ASSERT_TRUE(InstallRunDirectory(run.path(), TestRunDir::dataDirectory(), QString(), &error, &report))
        << error.toStdString();
    EXPECT_TRUE(report.createdDatabases.isEmpty());
    EXPECT_TRUE(report.createdTables.isEmpty());
    EXPECT_FALSE(report.copiedFiles.contains(QStringLiteral("格式模板/病程记录.ewd")));

    EXPECT_EQ(countRows(library, {}, QStringLiteral("疾病名称")), diseases);
    EXPECT_EQ(countRows(library, {}, QStringLiteral("疾病名称"), QStringLiteral("疾病名称='病区自加'")), 1);
    EXPECT_EQ(countRows(library, {}, QStringLiteral("疾病名称"), QStringLiteral("疾病名称='腰椎间盘突出症'")), 0);
    EXPECT_EQ(countRows(library, {}, QStringLiteral("备份"), QStringLiteral("医院名称='第一人民医院'")), 1);
    QFile kept(run.file(QStringLiteral("格式模板/病程记录.ewd")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the ward's own template"));
}

// A second install adds the table of a new .sql file and copies a template that is not there yet.
// A rewritten file whose table already exists is skipped, so 备份 keeps its single row. The report
// names tables as database/table, so the new one reads 库.mdb/护理等级.
TEST(InstallationTest, ATableFileOfALaterReleaseIsAddedToAnExistingInstallation)
{
    QTemporaryDir scratch;
    const QString data = copyDataFolder(scratch);
    TestRunDir run;
    QString error;
    ASSERT_TRUE(InstallRunDirectory(run.path(), data, QString(), &error)) << error.toStdString();
    ASSERT_TRUE(writeFile(QDir(data).filePath(QStringLiteral("库.mdb/08-护理等级.sql")),
                          "CREATE TABLE 护理等级 (等级 TEXT); INSERT INTO 护理等级 VALUES ('一级护理');"));
    // A file whose table already exists is never run again, even when its content changed.
    ASSERT_TRUE(writeFile(QDir(data).filePath(QStringLiteral("库.mdb/07-备份.sql")),
                          "CREATE TABLE 备份 (医院名称 TEXT); INSERT INTO 备份 VALUES ('x');"));
    ASSERT_TRUE(writeFile(QDir(data).filePath(QStringLiteral("病历模板/常用.ewd")), "template"));

    InstallReport report;
    ASSERT_TRUE(InstallRunDirectory(run.path(), data, QString(), &error, &report)) << error.toStdString();
    EXPECT_EQ(report.createdTables, QStringList{QStringLiteral("库.mdb/护理等级")});
    EXPECT_EQ(report.copiedFiles, QStringList{QStringLiteral("病历模板/常用.ewd")});
    EXPECT_EQ(countRows(run.file(QStringLiteral("库.mdb")), {}, QStringLiteral("护理等级")), 1);
    EXPECT_EQ(countRows(run.file(QStringLiteral("库.mdb")), {}, QStringLiteral("备份")), 1);
}

// The new file's last statement inserts into a table that does not exist. Its CREATE and INSERT
// are undone together, so the table is absent afterwards, and the error names it. Files ordered
// before it stay applied.
TEST(InstallationTest, AFaultyTableFileLeavesNoHalfTableAndReportsTheFile)
{
    QTemporaryDir scratch;
    const QString data = copyDataFolder(scratch);
    ASSERT_TRUE(writeFile(QDir(data).filePath(QStringLiteral("库.mdb/09-坏表.sql")),
                          "CREATE TABLE 坏表 (a TEXT); INSERT INTO 坏表 VALUES ('1'); INSERT INTO 无此表 VALUES (1);"));
    TestRunDir run;
    QString error;
    EXPECT_FALSE(InstallRunDirectory(run.path(), data, QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("坏表"))) << error.toStdString();
    DbConnection connection;
    ASSERT_EQ(DbConnectAccess(connection, run.file(QStringLiteral("库.mdb")), QString()), 1);
    EXPECT_FALSE(DbHasTable(connection, QStringLiteral("坏表")));
    EXPECT_TRUE(DbHasTable(connection, QStringLiteral("备份"))); // the files before it stay applied
}

TEST(InstallationTest, PasswordEncryptsTheTwoProgramDatabasesButNotTheReferenceOne)
{
    TestRunDir run;
    ASSERT_TRUE(run.install(QStringLiteral("病区密码"))) << run.installError().toStdString();
    EXPECT_EQ(Settings::load(run.path()).databasePassword, QStringLiteral("病区密码"));
    for (const char *name : {"mbk.mdb", "库.mdb"}) {
        SCOPED_TRACE(name);
        const QString file = run.file(QString::fromUtf8(name));
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // 15 bytes compares the header text without its final zero.
        EXPECT_NE(raw.read(15), QByteArray("SQLite format 3"));
        DbConnection connection;
        EXPECT_EQ(DbConnectAccess(connection, file, QString()), 0);
        EXPECT_EQ(DbConnectAccess(connection, file, QStringLiteral("病区密码")), 1);
    }
    EXPECT_EQ(countRows(run.file(QStringLiteral("mbk.mdb")), QStringLiteral("病区密码"), QStringLiteral("修改")), 22);
    DbConnection reference;
    EXPECT_EQ(DbConnectAccess(reference, run.file(QStringLiteral("操作规范.mdb")), QString()), 1);

    // Setting up again with another password never touches the encrypted files: it fails instead.
    QString error;
    EXPECT_FALSE(InstallRunDirectory(run.path(), TestRunDir::dataDirectory(), QStringLiteral("别的"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QStringLiteral("别的")));
}

// The .sql suffix is removed, and so is a leading number followed by - or _. A name that starts
// with letters, like JOA评分, is kept whole.
TEST(InstallationTest, TableNameOfADataFileDropsTheOrderPrefix)
{
    EXPECT_EQ(InstallTableNameOfFile(QStringLiteral("01-在院病人.sql")), QStringLiteral("在院病人"));
    EXPECT_EQ(InstallTableNameOfFile(QStringLiteral("在院病人.sql")), QStringLiteral("在院病人"));
    EXPECT_EQ(InstallTableNameOfFile(QStringLiteral("12_修改.sql")), QStringLiteral("修改"));
    EXPECT_EQ(InstallTableNameOfFile(QStringLiteral("JOA评分.sql")), QStringLiteral("JOA评分"));
}

// ---------------------------------------------------------------------------------------------
// The ward's files are the ward account's only

namespace {

// The 07777 mask keeps the permission and special bits, so 0700 and 0600 compare exactly. A failed
// stat gives -1.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Searches raw bytes, which is how the encryption tests show that a text is absent from a file.
bool fileContains(const QString &path, const QByteArray &needle)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

// 15 bytes is the SQLite header text without its zero byte. An unreadable file gives an empty
// array.
QByteArray fileHead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(15) : QByteArray();
}

/** Registers one in-hospital patient, so that a database holds the ward's own Chinese text. */
bool addPatient(const QString &library, const QString &password, const QString &name)
{
    DbConnection connection;
    RecordSet set;
    if (!DbConnectAccess(connection, library, password))
        return false;
    DbSetConnection(set, connection);
    // Each step runs only if the previous one returned nonzero, so the result is true only when
    // DbUpdate stored the row.
    return DbOpenTable(set, QStringLiteral("在院病人")) && DbAddNew(set)
           && DbWriteInt(set, QStringLiteral("住院号"), 1001) && DbWriteText(set, QStringLiteral("姓名"), name)
           && DbWriteText(set, QStringLiteral("诊断"), QStringLiteral("腰椎间盘突出症")) && DbUpdate(set);
}

/** PRAGMA user_version of a file, read with the key given as a statement; -1 when it does not open. */
int userVersion(const QString &path, const QString &password)
{
    sqlite3 *db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The key statement is built on every call but run only for a non-empty password. An empty
        // password reads the file as plain.
        const QByteArray key = "PRAGMA key = '" + password.toUtf8() + "'";
        sqlite3_stmt *stmt = nullptr;
        if ((password.isEmpty() || sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            && sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        // sqlite3_finalize accepts a null statement, so it is called whether or not the prepare
        // succeeded.
        sqlite3_finalize(stmt);
    }
    // Even after a failed open, the handle sqlite3_open_v2 returned must be closed, and
    // sqlite3_close_v2 accepts null as well.
    sqlite3_close_v2(db);
    return version;
}

// Connects without a password, so it works only on an unencrypted file. The password tests set a
// version here and expect it back after re-encryption.
bool setUserVersion(const QString &path, int version)
{
    DbConnection connection;
    return DbConnectAccess(connection, path, QString())
           && DbExecute(connection, QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QString setupTool()
{
    return corvalen::test::BuiltProgram(QStringLiteral("corvalen-setup"));
}

} // namespace

// A run directory made earlier with wider permissions is narrowed by installing: the directory and
// its four folders become 0700, and the three databases 0600. Records saved later through the
// document code become 0600, whether the file existed readable by all or is new, and so does the
// settings file.
TEST(InstallationModes, TheRunDirectoryItsFoldersAndEveryFileWrittenAreTheWardAccountsOnly)
{
    QTemporaryDir scratch;
    const QString runDirectory = scratch.filePath(QStringLiteral("病区"));
    QDir().mkpath(QDir(runDirectory).filePath(QStringLiteral("病历库")));
    // An installation made before: its folders open to every account, a record readable by all.
    QFile::setPermissions(runDirectory, QFileDevice::Permissions(0x7755));
    const QString oldRecord = QDir(runDirectory).filePath(QStringLiteral("病历库/李明1001入院记录.ewd"));
    ASSERT_TRUE(writeFile(oldRecord, "x"));
    ::chmod(QFile::encodeName(oldRecord).constData(), 0644);
    QString error;
    ASSERT_TRUE(InstallRunDirectory(runDirectory, TestRunDir::dataDirectory(), QString(), &error)) << error.toStdString();

    EXPECT_EQ(modeOf(runDirectory), 0700);
    for (const char *folder : {"格式模板", "病历库", "模板库", "病历模板"})
        EXPECT_EQ(modeOf(QDir(runDirectory).filePath(QString::fromUtf8(folder))), 0700) << folder;
    for (const char *database : {"mbk.mdb", "库.mdb", "操作规范.mdb"})
        EXPECT_EQ(modeOf(QDir(runDirectory).filePath(QString::fromUtf8(database))), 0600) << database;

    // A record saved again is the ward's only, though the file was readable by all before.
    doc::EwdDocument document;
    // A non-empty body makes the save write a real document, not just touch the file.
    document.body()->setPlainText(QStringLiteral("主诉：腰痛三年。"));
    ASSERT_TRUE(doc::saveEwdFile(oldRecord, document).ok);
    EXPECT_EQ(modeOf(oldRecord), 0600);
    const QString newRecord = QDir(runDirectory).filePath(QStringLiteral("病历库/李明1001病程记录.ewd"));
    ASSERT_TRUE(doc::saveEwdFile(newRecord, document).ok);
    EXPECT_EQ(modeOf(newRecord), 0600);

    Settings settings;
    settings.databasePassword = QStringLiteral("病区密码");
    ASSERT_TRUE(settings.save(runDirectory));
    EXPECT_EQ(modeOf(QDir(runDirectory).filePath(Settings::fileName())), 0600);
}

// exposedPasswordWarning returns empty when there is no settings file, when the file holds no
// password, and when only the owner may read it. With a password, each of 0644, 0640 and 0604 gets
// the same warning, which names the file twice.
TEST(InstallationModes, ASettingsFileWithAKeyThatOthersMayReadIsWarnedOf)
{
    TestRunDir run;
    const QString file = run.file(Settings::fileName());
    EXPECT_EQ(Settings::exposedPasswordWarning(run.path()), QString()) << "no settings file";
    ASSERT_TRUE(writeFile(file, "[about]\nrights=某医院\n"));
    ::chmod(QFile::encodeName(file).constData(), 0644);
    EXPECT_EQ(Settings::exposedPasswordWarning(run.path()), QString()) << "no key in it";

    ASSERT_TRUE(writeFile(file, "[database]\npassword=病区,口令\n"));
    for (const int mode : {0644, 0640, 0604}) {
        ::chmod(QFile::encodeName(file).constData(), mode_t(mode));
        EXPECT_EQ(Settings::exposedPasswordWarning(run.path()),
                  QStringLiteral("设置文件 %1 中有数据库密码，但本机的其他账户也能读取这个文件。\n"
                                 "请让它只供病区的账户读取：chmod 600 %1")
                      .arg(file))
            << std::oct << mode;
    }
    ::chmod(QFile::encodeName(file).constData(), 0600);
    EXPECT_EQ(Settings::exposedPasswordWarning(run.path()), QString());
}

// ---------------------------------------------------------------------------------------------
// A database password that really encrypts

TEST(DatabasePassword, TheCommandEncryptsAPlainInstallationAndTurnsItBack)
{
    // --set-password reads the new password as one line from standard input. Starting from a plain
    // installation with a patient and user_version 3, it encrypts: the settings get the password
    // at 0600, and both program files lose the header and any readable patient, table or field
    // text, yet keep their rows and user_version. An empty line makes them plain again. No input
    // at all exits 1 and leaves the files as they were.
    TestRunDir run;
    ASSERT_TRUE(run.install()) << run.installError().toStdString();
    const QString library = run.file(QStringLiteral("库.mdb"));
    const QString users = run.file(QStringLiteral("mbk.mdb"));
    ASSERT_TRUE(addPatient(library, {}, QStringLiteral("李明")));
    // A marker that survives only if re-encrypting carries user_version over.
    ASSERT_TRUE(setUserVersion(library, 3));
    // Before encryption the name is readable in the file, so its absence afterwards is due to the
    // encryption.
    ASSERT_TRUE(fileContains(library, QStringLiteral("李明").toUtf8()));

    const corvalen::test::ToolRun encrypted =
        RunTool(setupTool(), {QStringLiteral("--set-password"), run.path()}, run.path(), "病区,口令;2026\n");
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err.toStdString();
    EXPECT_FALSE(encrypted.out.contains(QStringLiteral("病区,口令"))) << "the password is never printed";
    EXPECT_EQ(Settings::load(run.path()).databasePassword, QStringLiteral("病区,口令;2026"));
    EXPECT_EQ(modeOf(run.file(Settings::fileName())), 0600);
    for (const QString &file : {users, library}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_NE(fileHead(file), QByteArray("SQLite format 3"));
        // Neither the patient nor the names of the tables and fields are readable in the file.
        for (const char *text : {"李明", "腰椎间盘", "在院病人", "用户", "修改"})
            EXPECT_FALSE(fileContains(file, QByteArray(text))) << text;
        EXPECT_EQ(modeOf(file), 0600);
        EXPECT_EQ(DatabaseOpenProblem(file, QStringLiteral("病区,口令;2026"), QStringLiteral("sqlite_master")), QString());
    }
    EXPECT_EQ(countRows(library, QStringLiteral("病区,口令;2026"), QStringLiteral("在院病人"), QStringLiteral("姓名='李明'")), 1);
    EXPECT_EQ(countRows(users, QStringLiteral("病区,口令;2026"), QStringLiteral("修改")), 22);
    EXPECT_EQ(userVersion(library, QStringLiteral("病区,口令;2026")), 3);
    EXPECT_FALSE(QFileInfo::exists(library + QStringLiteral(".part")));
    // A key that does not fit the files is named as such.
    EXPECT_EQ(DatabaseOpenProblem(library, QStringLiteral("别的"), QStringLiteral("在院病人")),
              QStringLiteral("数据库密码与文件不符（设置.ini 中的 database/password），或文件已损坏、不是数据库文件。"));

    // An empty line turns the files back into plain ones.
    const corvalen::test::ToolRun plain =
        RunTool(setupTool(), {QStringLiteral("--set-password"), run.path()}, run.path(), "\n");
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_EQ(Settings::load(run.path()).databasePassword, QString());
    EXPECT_EQ(fileHead(library), QByteArray("SQLite format 3"));
    EXPECT_EQ(countRows(library, {}, QStringLiteral("在院病人"), QStringLiteral("姓名='李明'")), 1);
    EXPECT_EQ(userVersion(library, {}), 3);

    // No line at all changes nothing.
    const corvalen::test::ToolRun none = RunTool(setupTool(), {QStringLiteral("--set-password"), run.path()}, run.path());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("没有读到新密码"))) << none.err.toStdString();
    EXPECT_EQ(fileHead(library), QByteArray("SQLite format 3"));
}

// ChangeDatabasePassword can be run again to finish an interrupted change. Here mbk.mdb already
// has the new key while 库.mdb and the settings are plain, and a second run with the same password
// brings both files and the settings to the new key. When the settings hold a key that opens
// neither file, the call refuses with the mismatch message, and 库.mdb keeps its key.
TEST(DatabasePassword, AChangeCutShortBetweenTheTwoFilesIsFinishedByRunningItAgain)
{
    TestRunDir run;
    ASSERT_TRUE(run.install()) << run.installError().toStdString();
    const QString library = run.file(QStringLiteral("库.mdb"));
    ASSERT_TRUE(addPatient(library, {}, QStringLiteral("李明")));
    // A plain copy taken before the change is put back after it, so 库.mdb looks as if the change
    // never reached it.
    ASSERT_TRUE(QFile::copy(library, run.file(QStringLiteral("plain-copy"))));
    QString error;
    ASSERT_TRUE(ChangeDatabasePassword(run.path(), QStringLiteral("新密码"), &error)) << error.toStdString();
    // As if it had ended after mbk.mdb: 库.mdb and the settings still the old way.
    ASSERT_TRUE(QFile::remove(library));
    ASSERT_TRUE(QFile::rename(run.file(QStringLiteral("plain-copy")), library));
    // Default Settings hold no password, as before the change.
    ASSERT_TRUE(Settings().save(run.path()));

    ASSERT_TRUE(ChangeDatabasePassword(run.path(), QStringLiteral("新密码"), &error)) << error.toStdString();
    EXPECT_EQ(Settings::load(run.path()).databasePassword, QStringLiteral("新密码"));
    EXPECT_EQ(countRows(library, QStringLiteral("新密码"), QStringLiteral("在院病人"), QStringLiteral("姓名='李明'")), 1);
    EXPECT_EQ(countRows(run.file(QStringLiteral("mbk.mdb")), QStringLiteral("新密码"), QStringLiteral("修改")), 22);

    // Settings whose key fits neither file: nothing is changed, and the message says why.
    ASSERT_TRUE([&] { Settings s; s.databasePassword = QStringLiteral("错的"); return s.save(run.path()); }());
    EXPECT_FALSE(ChangeDatabasePassword(run.path(), QStringLiteral("第三个"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("数据库密码与文件不符"))) << error.toStdString();
    EXPECT_EQ(countRows(library, QStringLiteral("新密码"), QStringLiteral("在院病人")), 1);
}

// ---------------------------------------------------------------------------------------------
// One program per run directory

TEST(RunDirectoryLock, ASecondCopyFindsTheRunDirectoryInUseAndALockLeftByACrashIsTakenOver)
{
    // While a corvalen runs, a second RunDirectoryLock gets InUse, with a message naming the
    // directory and the first process's pid. corvalen-setup --set-password exits 1 and leaves
    // 库.mdb plain, while --backup still succeeds. After the first process is killed, its lock file
    // remains, and the next tryLock takes it over and returns Locked.
    TestRunDir run;
    ASSERT_TRUE(run.install()) << run.installError().toStdString();
    RunningProgram first;
    ASSERT_TRUE(first.start(run.path())) << "the first copy did not take its run directory";

    RunDirectoryLock second(run.path());
    EXPECT_EQ(second.tryLock(), RunDirectoryLock::Result::InUse);
    EXPECT_EQ(RunDirectoryInUseMessage(second),
              QStringLiteral("运行目录 %1 正被另一个电子Corvalen程序使用（本机的进程 %2）。同一运行目录同一时间只能运行一个程序，"
                             "否则一方保存的病历会被另一方覆盖。\n请先退出正在运行的那一个。")
                  .arg(run.path())
                  .arg(first.pid()));
    // The setup steps that replace files refuse as well, and change nothing.
    const corvalen::test::ToolRun refused =
        RunTool(setupTool(), {QStringLiteral("--set-password"), run.path()}, run.path(), "病区密码\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("正被另一个电子Corvalen程序使用"))) << refused.err.toStdString();
    EXPECT_EQ(fileHead(run.file(QStringLiteral("库.mdb"))), QByteArray("SQLite format 3"));
    // A backup may be made while the program runs.
    const QString backup = run.file(QStringLiteral("../") + QFileInfo(run.path()).fileName() + QStringLiteral("-备份"));
    const corvalen::test::ToolRun copied = RunTool(setupTool(), {QStringLiteral("--backup"), backup, run.path()}, run.path());
    EXPECT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    QDir(backup).removeRecursively();

    // Killed: the lock file stays behind, but its process has gone.
    first.kill();
    ASSERT_TRUE(QFileInfo::exists(run.file(RunDirectoryLock::fileName())));
    RunDirectoryLock after(run.path());
    EXPECT_EQ(after.tryLock(), RunDirectoryLock::Result::Locked);
}

TEST(RunDirectoryLock, AReadOnlyRunDirectoryIsUsedWithoutALock)
{
    // Root is skipped, because permission bits do not stop its writes.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TestRunDir run;
    ::chmod(QFile::encodeName(run.path()).constData(), 0500);
    // On a directory the user cannot write, tryLock returns NotLockable, and the mode is restored
    // afterwards so the temporary directory can be removed.
    RunDirectoryLock lock(run.path());
    EXPECT_EQ(lock.tryLock(), RunDirectoryLock::Result::NotLockable);
    ::chmod(QFile::encodeName(run.path()).constData(), 0700);
}

// ---------------------------------------------------------------------------------------------
// Backups

TEST(Backup, ACopyOfAnEncryptedRunDirectoryOpensWithItsKeyAndHoldsEveryFile)
{
    // --backup copies the run directory into a new folder with mode 0700. The databases stay
    // encrypted with the same key, the reference file stays plain, the settings keep the password,
    // and records and templates come along, nested folders included, with records at 0600. A
    // second backup to the same folder is refused as already existing. A target inside the run
    // directory is refused without being created.
    TestRunDir run;
    ASSERT_TRUE(run.install(QStringLiteral("病区密码"))) << run.installError().toStdString();
    ASSERT_TRUE(addPatient(run.file(QStringLiteral("库.mdb")), QStringLiteral("病区密码"), QStringLiteral("李明")));
    ASSERT_TRUE(writeFile(run.file(QStringLiteral("病历库/李明1001入院记录.ewd")), "record"));
    ASSERT_TRUE(writeFile(run.file(QStringLiteral("病历模板/内科/常用.ewd")), "template"));
    ASSERT_TRUE(writeFile(run.file(QStringLiteral("格式模板/病程记录.ewd")), "format"));

    QTemporaryDir scratch;
    const QString backup = scratch.filePath(QStringLiteral("备份-2026"));
    const corvalen::test::ToolRun made = RunTool(setupTool(), {QStringLiteral("--backup"), backup, run.path()}, scratch.path());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(modeOf(backup), 0700);
    EXPECT_EQ(countRows(QDir(backup).filePath(QStringLiteral("库.mdb")), QStringLiteral("病区密码"),
                        QStringLiteral("在院病人"), QStringLiteral("姓名='李明'")),
              1);
    // The raw bytes do not show the name, so the database was copied encrypted, not as a decrypted
    // export.
    EXPECT_FALSE(fileContains(QDir(backup).filePath(QStringLiteral("库.mdb")), QStringLiteral("李明").toUtf8()));
    EXPECT_EQ(countRows(QDir(backup).filePath(QStringLiteral("mbk.mdb")), QStringLiteral("病区密码"), QStringLiteral("修改")), 22);
    EXPECT_EQ(DatabaseOpenProblem(QDir(backup).filePath(QStringLiteral("操作规范.mdb")), {}, QStringLiteral("sqlite_master")),
              QString());
    EXPECT_EQ(Settings::load(backup).databasePassword, QStringLiteral("病区密码"));
    EXPECT_TRUE(fileContains(QDir(backup).filePath(QStringLiteral("病历库/李明1001入院记录.ewd")), "record"));
    EXPECT_TRUE(fileContains(QDir(backup).filePath(QStringLiteral("病历模板/内科/常用.ewd")), "template"));
    EXPECT_EQ(modeOf(QDir(backup).filePath(QStringLiteral("病历库/李明1001入院记录.ewd"))), 0600);
    EXPECT_TRUE(fileContains(QDir(backup).filePath(QStringLiteral("格式模板/病程记录.ewd")), "format"));

    // A backup never overwrites another one, and never lands inside the run directory.
    const corvalen::test::ToolRun again = RunTool(setupTool(), {QStringLiteral("--backup"), backup, run.path()}, scratch.path());
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("已经存在"))) << again.err.toStdString();
    const corvalen::test::ToolRun inside =
        RunTool(setupTool(), {QStringLiteral("--backup"), run.file(QStringLiteral("备份")), run.path()}, scratch.path());
    EXPECT_EQ(inside.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(run.file(QStringLiteral("备份"))));
}

// ---------------------------------------------------------------------------------------------
// Command line

namespace {

// output and errorOutput are checked as substrings, so an empty one always passes.
struct CommandCase {
    const char *name;
    const char *program;
    QStringList arguments;
    int exitCode;
    QString output;      // expected in standard output
    QString errorOutput; // expected in standard error
};

class ProgramCommandLine : public testing::TestWithParam<CommandCase> {};

// Each run places the program alone in a temporary folder, which is its run directory, and starts
// it from another empty folder. Both folders must be unchanged afterwards, so answering help,
// version or an error creates no file in either of them.
TEST_P(ProgramCommandLine, AnswersOrRefusesAndCreatesNothing)
{
    const CommandCase &c = GetParam();
    // The program in a folder of its own, which is its run directory, started from an empty folder.
    QTemporaryDir programFolder;
    QTemporaryDir workingFolder;
    const QString program = corvalen::test::PlaceProgram(QString::fromUtf8(c.program), programFolder.path());
    ASSERT_FALSE(program.isEmpty());
    const corvalen::test::ToolRun ran = RunTool(program, c.arguments, workingFolder.path());
    ASSERT_TRUE(ran.finished);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err.toStdString();
    EXPECT_TRUE(ran.out.contains(c.output)) << ran.out.toStdString();
    EXPECT_TRUE(ran.err.contains(c.errorOutput)) << ran.err.toStdString();
    // QDir::Hidden makes dot files count as well.
    EXPECT_EQ(QDir(workingFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(programFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QString::fromUtf8(c.program)});
}

// The version line is the program name, a space, ProgramVersion() and a newline.
const QString kVersionLine = QStringLiteral(" ") + ProgramVersion() + QStringLiteral("\n");

// Exit code 0 marks an answer and 2 a refused command line. corvalen takes no folder,
// corvalen-setup requires a run directory, and --help is answered even after a folder argument.
INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramCommandLine,
    testing::Values(
        CommandCase{"ProgramHelp", "corvalen", {QStringLiteral("--help")}, 0, QStringLiteral("用法：corvalen [--help] [--version]"), {}},
        CommandCase{"ProgramShortHelp", "corvalen", {QStringLiteral("-h")}, 0, QStringLiteral("运行目录"), {}},
        CommandCase{"ProgramVersion", "corvalen", {QStringLiteral("--version")}, 0, QStringLiteral("corvalen") + kVersionLine, {}},
        CommandCase{"ProgramUnknownOption", "corvalen", {QStringLiteral("--hlep")}, 2, {},
                    QStringLiteral("corvalen：未知的选项“--hlep”。\n用法：corvalen [--help] [--version]")},
        CommandCase{"ProgramTakesNoFolder", "corvalen", {QStringLiteral("病区")}, 2, {}, QStringLiteral("多余的参数“病区”。")},
        CommandCase{"SetupHelp", "corvalen-setup", {QStringLiteral("--help")}, 0,
                    QStringLiteral("用法：corvalen-setup [--backup <备份文件夹> | --set-password] <运行目录> [数据文件夹]"), {}},
        CommandCase{"SetupHelpBeforeAFolder", "corvalen-setup", {QStringLiteral("病区"), QStringLiteral("--help")}, 0,
                    QStringLiteral("--set-password"), {}},
        CommandCase{"SetupVersion", "corvalen-setup", {QStringLiteral("--version")}, 0, QStringLiteral("corvalen-setup") + kVersionLine, {}},
        CommandCase{"SetupUnknownOption", "corvalen-setup", {QStringLiteral("--hlep"), QStringLiteral("病区")}, 2, {},
                    QStringLiteral("corvalen-setup：未知的选项“--hlep”。\n用法：corvalen-setup")},
        CommandCase{"SetupWithoutARunDirectory", "corvalen-setup", {}, 2, {}, QStringLiteral("缺少运行目录。")},
        CommandCase{"SetupBackupWithoutAFolder", "corvalen-setup", {QStringLiteral("--backup")}, 2, {},
                    QStringLiteral("选项“--backup”后面缺少参数。")}),
    [](const testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

} // namespace

// cmake --install lays out both programs, the data and templates under share/corvalen, a desktop
// entry and an icon. The installed corvalen-setup, given the prefix as its run directory, reads
// the data installed beside it, which a table file added only to the installed copy proves.
TEST(InstalledSetup, AnInstalledCopySetsItselfUpFromTheDataInstalledBesideIt)
{
    // The installation as `cmake --install` lays it out: the setup tool with share/corvalen beside it.
    QTemporaryDir scratch;
    const QString prefix = scratch.filePath(QStringLiteral("病区"));
    const corvalen::test::ToolRun installed =
        RunTool(QStringLiteral("cmake"), {QStringLiteral("--install"), QDir::cleanPath(corvalen::test::BuildFolder()),
                                          QStringLiteral("--prefix"), prefix},
                scratch.path());
    ASSERT_EQ(installed.exitCode, 0) << installed.err.toStdString();
    for (const char *file : {"corvalen", "corvalen-setup", "share/corvalen/data/mbk.mdb/01-用户.sql",
                             "share/corvalen/templates/格式模板", "share/applications/corvalen.desktop",
                             "share/icons/hicolor/256x256/apps/corvalen.png"})
        EXPECT_TRUE(QFileInfo::exists(QDir(prefix).filePath(QString::fromUtf8(file)))) << file;
    QFile desktop(QDir(prefix).filePath(QStringLiteral("share/applications/corvalen.desktop")));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    // The quotes keep the whole program path one argument in Exec, even with non-ASCII folder
    // names.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"%1/corvalen\"\n").arg(prefix))) << entry.toStdString();

    // It lays out the run directory from the data installed beside it, not from the checkout's.
    ASSERT_TRUE(writeFile(QDir(prefix).filePath(QStringLiteral("share/corvalen/data/库.mdb/99-本机.sql")),
                          "CREATE TABLE 本机 (名称 TEXT); INSERT INTO 本机 VALUES ('安装的数据');"));
    const corvalen::test::ToolRun setUp = RunTool(QDir(prefix).filePath(QStringLiteral("corvalen-setup")), {prefix},
                                                  scratch.path());
    ASSERT_EQ(setUp.exitCode, 0) << setUp.err.toStdString();
    EXPECT_EQ(countRows(QDir(prefix).filePath(QStringLiteral("mbk.mdb")), {}, QStringLiteral("修改")), 22);
    EXPECT_EQ(countRows(QDir(prefix).filePath(QStringLiteral("库.mdb")), {}, QStringLiteral("本机")), 1);
    EXPECT_TRUE(QFileInfo(QDir(prefix).filePath(QStringLiteral("格式模板/病程记录.ewd"))).isFile());
}

// corvalen started with an X display that does not exist must end with a failure and record Qt's
// display error in corvalen.log inside its run directory, at 0600.
TEST(StartLog, AStartThatNoWindowCanShowIsWrittenToTheRunDirectory)
{
    QTemporaryDir programFolder;
    const QString program = corvalen::test::PlaceProgram(QStringLiteral("corvalen"), programFolder.path());
    ASSERT_FALSE(program.isEmpty());
    QProcess process;
    QProcessEnvironment environment = corvalen::test::ChildEnvironment();
    // A desktop session whose display has gone.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":64999"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(programFolder.path());
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    // A crash maps to -1, so the check passes whether the program exits with an error code or
    // dies.
    EXPECT_NE(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, 0);
    QFile log(QDir(programFolder.path()).filePath(QStringLiteral("corvalen.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("could not connect to display"))) << text.toStdString();
    EXPECT_EQ(modeOf(log.fileName()), 0600);
    EXPECT_FALSE(QFileInfo::exists(QDir(programFolder.path()).filePath(RunDirectoryLock::fileName())))
        << "no lock is taken before the display is there";
}
