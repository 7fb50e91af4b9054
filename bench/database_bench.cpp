// The patient list reads a doctor's patients out of a large table through the record set. The
// record set must stay close to a raw prepared statement reading the same rows from the same file.
#include "platform/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlcipher/sqlite3.h>

#include <memory>

using namespace corvalen;

namespace {

constexpr int kRows = 100000;
// Row i goes to doctor i % kDoctors, so 医生42 gets rows 42, 142, …, 99942: kRows / kDoctors = 1000
// rows, the count both benchmarks check.
constexpr int kDoctors = 100; // 1 000 patients each

// Built once through fixture() and shared by both benchmarks, so the 100 000-row file is written
// before any timed iteration, and the temporary folder goes away with it at exit.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    DbConnection connection;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("库.mdb"));
        DbConnectOrCreate(connection, path, QString());
        DbExecute(connection, QStringLiteral(
                                  "CREATE TABLE 在院病人 (住院号 INTEGER, 姓名 TEXT, 性别 TEXT, 年龄 INTEGER, 住址 TEXT, "
                                  "诊断 TEXT, 入院日期 TEXT, 日期部分 TEXT, 月部分 TEXT, 床号 INTEGER, 主管医生 TEXT);"
                                  "CREATE INDEX 在院病人_主管医生 ON 在院病人 (主管医生);"
                                  "CREATE INDEX 在院病人_住院号 ON 在院病人 (住院号);"
                                  "CREATE INDEX 在院病人_姓名 ON 在院病人 (姓名);"));
        // All inserts run inside one transaction and are committed together below, instead of each
        // INSERT committing on its own.
        DbTransaction transaction(connection);
        for (int i = 0; i < kRows; ++i) {
            // Per row: number 100000 + i, sex alternating by parity, age 20 to 89, bed i % 60, and
            // the doctor that the filters select on.
            DbExecute(connection,
                      QStringLiteral("INSERT INTO 在院病人 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
                      {100000 + i, QStringLiteral("病人%1").arg(i), i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                       20 + i % 70, QStringLiteral("某市某区某街道%1号").arg(i), QStringLiteral("腰椎间盘突出症"),
                       QStringLiteral("2025-03-05 08:30:00"), QStringLiteral("2025年3月5日"), QStringLiteral("3月"),
                       i % 60, QStringLiteral("医生%1").arg(i % kDoctors)});
        }
        transaction.commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Each iteration opens a fresh connection and record set, so connecting, opening the table and
// filtering are timed along with the reads.
void RecordSetFilteredList(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        DbConnection connection;
        RecordSet set;
        DbConnectAccess(connection, f.path, QString());
        DbSetFilter(set, QString());
        DbSetConnection(set, connection);
        DbOpenTable(set, QStringLiteral("在院病人"));
        DbSetFilter(set, QStringLiteral("主管医生='医生42'"));
        DbMoveFirst(set);
        // The loop runs recordCount times and advances with DbMoveNext, reading five fields by
        // name from each row.
        const int count = recordCount(set);
        qint64 sum = 0;
        for (int i = 0; i < count; ++i) {
            QString name, sex, diagnosis;
            int number = 0, age = 0;
            DbReadText(set, QStringLiteral("姓名"), name);
            DbReadInt(set, QStringLiteral("住院号"), number);
            DbReadText(set, QStringLiteral("性别"), sex);
            DbReadInt(set, QStringLiteral("年龄"), age);
            DbReadText(set, QStringLiteral("诊断"), diagnosis);
            // Every value read goes into the sum, which DoNotOptimize keeps alive so the reads
            // count in the timing.
            sum += number + age + name.size() + sex.size() + diagnosis.size();
            DbMoveNext(set);
        }
        benchmark::DoNotOptimize(sum);
        if (count != kRows / kDoctors)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(RecordSetFilteredList)->Unit(benchmark::kMillisecond);

// Opening the file and preparing the statement happen once, outside the loop, so only reset, bind,
// step and the column reads are timed.
void RawStatementFilteredList(benchmark::State &state)
{
    Fixture &f = fixture();
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(f.path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close);
    sqlite3_stmt *rawStmt = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT 姓名, 住院号, 性别, 年龄, 诊断 FROM 在院病人 WHERE 主管医生 = ?1 ORDER BY rowid", -1,
                       &rawStmt, nullptr);
    // Declared after db, so the statement is finalized before the connection closes.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(rawStmt, sqlite3_finalize);
    const QByteArray doctor = QStringLiteral("医生42").toUtf8();
    for (auto _ : state) {
        sqlite3_reset(rawStmt);
        // SQLITE_STATIC holds because doctor outlives every step of the loop.
        sqlite3_bind_text(rawStmt, 1, doctor.constData(), int(doctor.size()), SQLITE_STATIC);
        qint64 sum = 0;
        int count = 0;
        while (sqlite3_step(rawStmt) == SQLITE_ROW) {
            // Each text column becomes a QString, as the record set's reads produce, so both sides
            // pay the same conversion.
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rawStmt, 0)));
            const int number = sqlite3_column_int(rawStmt, 1);
            const QString sex = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rawStmt, 2)));
            const int age = sqlite3_column_int(rawStmt, 3);
            const QString diagnosis =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rawStmt, 4)));
            sum += number + age + name.size() + sex.size() + diagnosis.size();
            ++count;
        }
        benchmark::DoNotOptimize(sum);
        if (count != kRows / kDoctors)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(RawStatementFilteredList)->Unit(benchmark::kMillisecond);

} // namespace
