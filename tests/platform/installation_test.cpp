#include "platform/database.h"
#include "platform/installation.h"
#include "platform/settings.h"

#include "testrundir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvalen;
using corvalen::test::TestRunDir;

namespace {

struct TableExpectation {
    const char *database;
    const char *table;
    QStringList fields;
    int rows;
};

const QStringList kPatientFields = {
    QStringLiteral("住院号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("年龄"),
    QStringLiteral("住址"), QStringLiteral("诊断"), QStringLiteral("入院日期"), QStringLiteral("日期部分"),
    QStringLiteral("月部分"), QStringLiteral("床号"), QStringLiteral("主管医生")};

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
    for (const char *database : {"mbk.mdb", "库.mdb", "操作规范.mdb"}) {
        const QDir from(QDir(source).filePath(QString::fromUtf8(database)));
        QDir().mkpath(QDir(target).filePath(QString::fromUtf8(database)));
        for (const QString &name : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            QFile::copy(from.filePath(name), QDir(target).filePath(QString::fromUtf8(database) + '/' + name));
    }
    return target;
}

} // namespace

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
        ASSERT_EQ(DbMoveLast(set), 1);
    }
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

TEST(InstallationTest, TableNameOfADataFileDropsTheOrderPrefix)
{
    EXPECT_EQ(InstallTableNameOfFile(QStringLiteral("01-在院病人.sql")), QStringLiteral("在院病人"));
    EXPECT_EQ(InstallTableNameOfFile(QStringLiteral("在院病人.sql")), QStringLiteral("在院病人"));
    EXPECT_EQ(InstallTableNameOfFile(QStringLiteral("12_修改.sql")), QStringLiteral("修改"));
    EXPECT_EQ(InstallTableNameOfFile(QStringLiteral("JOA评分.sql")), QStringLiteral("JOA评分"));
}
