/*
 * Gives patient-operation tests an installed, signed-in run directory and direct access to its
 * 库.mdb and record library. A test seeds rows with seed and record files with writeRecord, acts
 * through the code under test, then inspects the outcome with numbers, row, content and
 * libraryFiles. SetUp must finish before any helper runs, because every path is resolved through
 * run. Each database helper opens its own connection and record set, so calls share nothing but
 * the files on disk. rule and keys pass the program's own file-name and key functions to code that
 * takes them as hooks.
 */
#pragma once
// A fully installed temporary run directory with patient rows and record files, for the tests of
// editing, moving, deleting and querying patients.

#include "database.h"
#include "datetext.h"
#include "patientedit.h"
#include "patientlist.h"
#include "programvalues.h"
#include "recordfiles.h"
#include "recordtypes.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "testrundir.h"
#include "wardrun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <optional>

namespace corvalen::test {

// The defaults give every seeded row a full set of fields, so a test sets only number, name and
// the fields it checks.
struct SeedPatient {
    int number = 0;
    QString name;
    QString sex = QStringLiteral("女");
    int age = 40;
    QString diagnosis = QStringLiteral("腰椎间盘突出症");
    QString doctor = QStringLiteral("张医生");
    int bed = 12;
    QString address = QStringLiteral("城关镇");
    QDateTime admitted = QDateTime(QDate(2008, 3, 5), QTime(15, 20, 7));
    // An empty datePart or monthPart makes seed derive the text from admitted; a non-empty one is
    // stored as given, so a test can store parts that disagree with the admission time.
    QString datePart = {}; // empty: derived from admitted
    QString monthPart = {};
};

class PatientOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp when installation or sign-in fails, and gtest then
        // skips the test body.
        ASSERT_NO_FATAL_FAILURE(InstallSignedIn(run, values, prompter, settings, QStringLiteral("主任")));
    }

    QString library() const { return run.file(QStringLiteral("库.mdb")); }

    // Adds one row through the same Db calls the program uses, asserting each returns 1. ASSERT
    // returns only from this void helper, so a caller that must stop on failure wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void seed(PatientState state, const SeedPatient &p)
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, PatientTableName(state)), 1);
        ASSERT_EQ(DbAddNew(set), 1);
        DbWriteInt(set, QStringLiteral("住院号"), p.number);
        DbWriteText(set, QStringLiteral("姓名"), p.name);
        DbWriteText(set, QStringLiteral("性别"), p.sex);
        DbWriteInt(set, QStringLiteral("年龄"), p.age);
        DbWriteText(set, QStringLiteral("住址"), p.address);
        DbWriteText(set, QStringLiteral("诊断"), p.diagnosis);
        DbWriteDateTime(set, QStringLiteral("入院日期"), p.admitted);
        DbWriteText(set, QStringLiteral("日期部分"),
                    p.datePart.isEmpty() ? DatePartText(p.admitted) : p.datePart);
        DbWriteText(set, QStringLiteral("月部分"),
                    p.monthPart.isEmpty() ? MonthPartText(p.admitted) : p.monthPart);
        DbWriteInt(set, QStringLiteral("床号"), p.bed);
        DbWriteText(set, QStringLiteral("主管医生"), p.doctor);
        ASSERT_EQ(DbUpdate(set), 1);
    }

    /** The 住院号 of every row of the state's table, in stored order. */
    QList<int> numbers(PatientState state) const
    {
        DbConnection connection;
        // ASSERT cannot return from a method that yields a value, so a failed open is recorded
        // with EXPECT and the method carries on.
        EXPECT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        EXPECT_EQ(DbOpenTable(set, PatientTableName(state)), 1);
        QList<int> out;
        DbMoveFirst(set);
        // The walk is bounded by recordCount, with one DbMoveNext after each read.
        for (int i = 0; i < recordCount(set); ++i) {
            out << set.value(QStringLiteral("住院号")).toInt();
            DbMoveNext(set);
        }
        return out;
    }

    /** The stored fields of the row of `number`, or nothing. */
    std::optional<QVariantMap> row(PatientState state, int number) const
    {
        DbConnection connection;
        EXPECT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        EXPECT_EQ(DbOpenTable(set, PatientTableName(state)), 1);
        // The number is matched as text; a number with no row gives nullopt.
        if (DbFind(set, Criterion::equals(QStringLiteral("住院号"), QString::number(number))) != 1)
            return std::nullopt;
        QVariantMap fields;
        // Reads the same eleven fields that seed writes, keyed by field name, so a test can
        // compare whole rows.
        for (const char16_t *field : {u"住院号", u"姓名", u"性别", u"年龄", u"住址", u"诊断", u"入院日期",
                                      u"日期部分", u"月部分", u"床号", u"主管医生"})
            fields.insert(QString::fromUtf16(field), set.value(QString::fromUtf16(field)));
        return fields;
    }

    /** Runs a statement of the test's own on 库.mdb (triggers that make a write fail). */
    void execute(const QString &sql)
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        QString error;
        ASSERT_TRUE(DbExecute(connection, sql, {}, &error)) << S(error);
    }

    QString record(const QString &name, int number, const QString &key) const
    {
        // Uses the program's own naming, so test paths and program paths cannot drift apart.
        return RecordFileName(run.path(), name, number, key);
    }
    void writeRecord(const QString &name, int number, const QString &key, const QByteArray &content = {})
    {
        QFile file(record(name, number, key));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << S(file.fileName());
        // Empty content writes name, number and key run together, so each file's bytes identify
        // it: 李四, 42 and 住院病历 give 李四42住院病历 in UTF-8.
        file.write(content.isEmpty() ? (name + QString::number(number) + key).toUtf8() : content);
    }
    QByteArray content(const QString &path) const
    {
        QFile file(path);
        // A file that cannot be opened reads as <missing>, so a failed comparison shows the
        // absence instead of an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    /** The record library's file names, sorted. */
    QStringList libraryFiles() const
    {
        // Only plain files, sorted by name, so the list does not depend on directory order.
        return QDir(run.file(QStringLiteral("病历库"))).entryList(QDir::Files, QDir::Name);
    }

    static RecordFileRule rule()
    {
        // Adapts RecordFileName to the RecordFileRule signature, passing all four arguments
        // through unchanged.
        return [](const QString &dir, const QString &name, int number, const QString &key) {
            return RecordFileName(dir, name, number, key);
        };
    }

    static RecordKeysRule keys() { return &PatientRecordKeys; }

    /** A key of every record type of the catalogue, and two numbered copies of each numbered type. */
    static QStringList everyKeyAndTwoCopies()
    {
        // Follows the order of RecordTypes, so a type added to the catalogue also widens every
        // test that uses this list.
        QStringList out;
        for (const RecordTypeInfo &type : RecordTypes()) {
            out << type.key.toString();
            if (type.copies == Copies::Numbered)
                out << type.key.toString() + QStringLiteral("2") << type.key.toString() + QStringLiteral("3");
        }
        return out;
    }

    // InstallSignedIn fills these four together in SetUp; the helpers above read run and values
    // only after that.
    TestRunDir run;
    ScriptedPrompter prompter;
    Settings settings;
    ProgramValues values;
};

} // namespace corvalen::test
