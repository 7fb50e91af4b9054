/*
 * Exercises the corvalen database layer on a throwaway file: connecting or creating, opening
 * tables into a RecordSet, exact-match filters and finds built from Criterion text, validated sort
 * orders, buffered writes, adding and deleting records, transactions, and encryption. The fixture
 * creates 库.mdb in a temporary folder, loads kSchema through m_connection, binds m_set to it and
 * opens 病人, so each fixture test starts on the first of four rows. storedNames opens a second
 * connection to show what the file holds, as opposed to what the set shows with its pending
 * writes. The rows contain quotes and two records numbered 7, so filters, finds and sorts can show
 * that values stay values.
 */
#include "platform/database.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>

using namespace corvalen;

namespace {

// 编号 is an integer field, 名称 text, 日期 a date-time, 标志 logical.
const char kSchema[] = "CREATE TABLE 病人 (编号 INTEGER, 名称 TEXT, 日期 TEXT, 标志 INTEGER);"
                       "INSERT INTO 病人 VALUES (123, '张三', '2024-03-05 08:30:00', 1);"
                       "INSERT INTO 病人 VALUES (7, '李''四', NULL, 0);"
                       "INSERT INTO 病人 VALUES (45, 'x'' OR ''1''=''1', NULL, 0);"
                       "INSERT INTO 病人 VALUES (7, '王五', NULL, 1);"
                       "CREATE TABLE 其他 (名称 TEXT);";

// Each test gets a fresh file, because m_dir is a member QTemporaryDir that is removed together
// with the fixture.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("库.mdb"));
        // A result of 1 means success. The empty password creates an unencrypted file, as the
        // header check in DatabaseFileTest shows.
        ASSERT_EQ(DbConnectOrCreate(m_connection, m_path, QString()), 1);
        // The table and its rows must exist before DbOpenTable. An unknown table makes that call
        // return 0.
        ASSERT_TRUE(DbExecute(m_connection, QString::fromUtf8(kSchema)));
        // Binding a set to a connection is a separate step from opening a table. The binding
        // outlives a reconnect, which the reconnect test relies on.
        DbSetConnection(m_set, m_connection);
        ASSERT_EQ(DbOpenTable(m_set, QStringLiteral("病人")), 1);
    }

    /** The names of the set's records from the current one on, in order. */
    static QStringList namesFrom(RecordSet &set)
    {
        QStringList names;
        // guard caps the walk at 100 records, so a set whose atEnd never turns true fails the test
        // instead of hanging it. The walk moves the set, which is left at its end afterwards; a
        // move also stores a pending write.
        for (int guard = 0; !set.atEnd() && guard < 100; ++guard) {
            QString name;
            // A failed read leaves name empty, so a record without the field still adds an empty
            // entry.
            DbReadText(set, QStringLiteral("名称"), name);
            names << name;
            DbMoveNext(set);
        }
        return names;
    }

    /** What the file holds, through a second connection and set. */
    QStringList storedNames()
    {
        // A separate connection sees only what has been stored, never m_set's pending writes.
        DbConnection other;
        RecordSet set;
        // The marker makes a failed connect show up as a mismatch. An empty list could equal an
        // expected empty result.
        if (!DbConnectAccess(other, m_path, QString()))
            return {QStringLiteral("<no connection>")};
        DbSetConnection(set, other);
        DbOpenTable(set, QStringLiteral("病人"));
        return namesFrom(set);
    }

    QTemporaryDir m_dir;
    QString m_path;
    DbConnection m_connection;
    RecordSet m_set;
};

// The names in table order as kSchema stores them, with each doubled quote read back as a single
// quote.
const QString kOriginal[] = {QStringLiteral("张三"), QStringLiteral("李'四"), QStringLiteral("x' OR '1'='1"),
                             QStringLiteral("王五")};

QStringList originalNames()
{
    return QStringList(std::begin(kOriginal), std::end(kOriginal));
}

} // namespace

// Criterion::parse accepts a single field='value' comparison. Spaces around it and brackets around
// the field are allowed, and a doubled quote stands for one quote. Text after the closing quote,
// an unquoted value, a missing field or an empty text all fail. For each valid case, text() is
// parsed again to check the round trip: for example, the value O'Brien must be written back with
// its quote doubled.
TEST(CriterionTest, ParsesTheTextFormAndWritesItBack)
{
    struct Case {
        const char *text;
        bool valid;
        const char *field;
        const char *value;
    } cases[] = {
        {"用户='张三'", true, "用户", "张三"},
        {"用户 = '张三' ", true, "用户", "张三"},
        {"用户='O''Brien'", true, "用户", "O'Brien"},
        {"用户=''''", true, "用户", "'"},
        {"用户=''", true, "用户", ""},
        {"[名称]='a=b'", true, "名称", "a=b"},
        {"用户='a' OR '1'='1'", false, "", ""},
        {"用户='a", false, "", ""},
        {"用户=张三", false, "", ""},
        {"='x'", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Criterion::parse(QString::fromUtf8(c.text));
        // ASSERT ends the whole test on a mismatch, because dereferencing an empty optional below
        // would be undefined.
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(parsed->field, QString::fromUtf8(c.field));
        EXPECT_EQ(parsed->value, QString::fromUtf8(c.value));
        // Parsing the written form again proves that text() escapes quotes and '=' so they come
        // back as the same value.
        const auto again = Criterion::parse(parsed->text());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->value, parsed->value);
    }
}

// Each criterion is applied on its own. Text fields match exactly, so a prefix or a trailing space
// finds nothing. The integer field matches numerically: '0123' and ' 123 ' both find the row
// numbered 123, '7' finds both 7s, and '' or 'abc' apply but match no row. An empty criterion
// shows every row. An unknown field returns 0 and shows no row. A text holding more than one
// comparison returns 0 and leaves all four rows in view.
TEST_F(DatabaseTest, FiltersMatchExactlyWithValuesThatStayValues)
{
    struct Case {
        const char *criterion;
        int applied;
        QStringList names;
    } cases[] = {
        {"名称='张三'", 1, {QStringLiteral("张三")}},
        {"名称='李''四'", 1, {QStringLiteral("李'四")}},
        {"名称='x'' OR ''1''=''1'", 1, {QStringLiteral("x' OR '1'='1")}},
        {"名称='张'", 1, {}},
        {"名称='张三 '", 1, {}},
        {"编号='7'", 1, {QStringLiteral("李'四"), QStringLiteral("王五")}},
        {"编号='0123'", 1, {QStringLiteral("张三")}},
        {"编号=' 123 '", 1, {QStringLiteral("张三")}},
        {"编号=''", 1, {}},
        {"编号='abc'", 1, {}},
        {"标志='1'", 1, {QStringLiteral("张三"), QStringLiteral("王五")}},
        {"", 1, originalNames()},
        {"不存在='1'", 0, {}},
        {"名称='a' OR 1=1 --'", 0, originalNames()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.criterion);
        // Clearing first keeps each case independent of the filter left by the previous one.
        DbSetFilter(m_set, QString());
        EXPECT_EQ(DbSetFilter(m_set, QString::fromUtf8(c.criterion)), c.applied);
        // recordCount counts only the rows that pass the current filter.
        EXPECT_EQ(recordCount(m_set), c.names.size());
        EXPECT_EQ(namesFrom(m_set), c.names);
    }
    // No criterion ever reached the file as SQL.
    EXPECT_EQ(storedNames(), originalNames());
}

// A filter set while no table is open returns 0 but is kept, and it applies to each table opened
// afterwards, sorted or not. Only an empty criterion removes it; that call returns 1 even with a
// table open that lacks the field.
TEST_F(DatabaseTest, FilterHoldsForTablesOpenedLaterUntilRemoved)
{
    DbCloseRecordSet(m_set);
    EXPECT_EQ(DbSetFilter(m_set, QStringLiteral("编号='7'")), 0); // nothing open to apply it to
    ASSERT_EQ(DbOpenTable(m_set, QStringLiteral("病人")), 1);
    EXPECT_EQ(recordCount(m_set), 2);
    // The sorted open goes through the same filter, so it also counts the two rows numbered 7.
    ASSERT_EQ(DbOpenTableSorted(m_set, QStringLiteral("病人"), QStringLiteral("名称 ASC")), 1);
    EXPECT_EQ(recordCount(m_set), 2);
    // A table without the field lets nothing through; the filter still waits for the next table.
    ASSERT_EQ(DbOpenTable(m_set, QStringLiteral("其他")), 1);
    EXPECT_EQ(recordCount(m_set), 0);
    EXPECT_EQ(DbSetFilter(m_set, QString()), 1);
    ASSERT_EQ(DbOpenTable(m_set, QStringLiteral("病人")), 1);
    EXPECT_EQ(recordCount(m_set), 4);
}

// DbFind searches from the current record forward, including that record. It stays put when the
// current record already matches, so repeating a find never advances. To reach the next match, a
// caller moves with DbMoveNext first. It returns 0 when no record from the current one on matches,
// so from the last record the first row is out of reach.
TEST_F(DatabaseTest, FindSearchesForwardFromTheCurrentRecordInclusive)
{
    EXPECT_EQ(DbFind(m_set, QStringLiteral("编号='123'")), 1); // the current record itself
    EXPECT_EQ(namesFrom(m_set).value(0), QStringLiteral("张三"));

    DbMoveFirst(m_set);
    ASSERT_EQ(DbFind(m_set, QStringLiteral("编号='7'")), 1);
    QString name;
    DbReadText(m_set, QStringLiteral("名称"), name);
    EXPECT_EQ(name, QStringLiteral("李'四"));
    EXPECT_EQ(DbFind(m_set, QStringLiteral("编号='7'")), 1); // still the same one
    DbReadText(m_set, QStringLiteral("名称"), name);
    EXPECT_EQ(name, QStringLiteral("李'四"));
    // Stepping past the first 7 lets the next find reach the second 7, which is the last row.
    DbMoveNext(m_set);
    ASSERT_EQ(DbFind(m_set, QStringLiteral("编号='7'")), 1);
    DbReadText(m_set, QStringLiteral("名称"), name);
    EXPECT_EQ(name, QStringLiteral("王五"));
    DbMoveNext(m_set);
    // The move past the last row leaves nothing to search.
    EXPECT_EQ(DbFind(m_set, QStringLiteral("编号='7'")), 0);

    DbMoveLast(m_set);
    EXPECT_EQ(DbFind(m_set, QStringLiteral("名称='张三'")), 0); // behind the current record
    DbMoveFirst(m_set);
    // An empty value matches no number. The quoted value that follows is matched as literal text.
    EXPECT_EQ(DbFind(m_set, QStringLiteral("编号=''")), 0);
    EXPECT_EQ(DbFind(m_set, QStringLiteral("名称='x'' OR ''1''=''1'")), 1);
}

// An order naming an existing field with ASC or DESC opens the table. An unknown field, or a field
// followed by further SQL, makes DbOpenTableSorted return 0 with no record to read. Equal numbers
// keep table order in both directions: the two 7s stay in the same order under ASC and DESC. Text
// is sorted by a collation that puts Chinese names in pinyin order.
TEST_F(DatabaseTest, SortsByValidatedFieldsOnly)
{
    struct Case {
        const char *order;
        int opened;
        QStringList names;
    } cases[] = {
        {"编号 ASC", 1, {QStringLiteral("李'四"), QStringLiteral("王五"), QStringLiteral("x' OR '1'='1"),
                         QStringLiteral("张三")}},
        {"编号 DESC", 1, {QStringLiteral("张三"), QStringLiteral("x' OR '1'='1"), QStringLiteral("李'四"),
                          QStringLiteral("王五")}}, // equal numbers keep table order
        {"不存在 ASC", 0, {}},
        {"编号; DROP TABLE 病人", 0, {}},
        {"编号 ASC) --", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        // The same set is reopened for each case. After a refused order, namesFrom finds nothing,
        // so a refusal never leaves the previous table readable.
        EXPECT_EQ(DbOpenTableSorted(m_set, QStringLiteral("病人"), QString::fromUtf8(c.order)), c.opened);
        EXPECT_EQ(namesFrom(m_set), c.names);
    }
    // Chinese names sort by pinyin (li, wang, zhang), not by code point (U+5F20 张 < U+674E 李 < U+738B 王).
    ASSERT_EQ(DbOpenTableSorted(m_set, QStringLiteral("病人"), QStringLiteral("名称 ASC")), 1);
    QStringList chinese = namesFrom(m_set);
    // The quoted Latin name is dropped, because only the order of the three Chinese names is being
    // checked.
    chinese.removeAll(QStringLiteral("x' OR '1'='1"));
    EXPECT_EQ(chinese, (QStringList{QStringLiteral("李'四"), QStringLiteral("王五"), QStringLiteral("张三")}));
    EXPECT_EQ(storedNames(), originalNames());
}

// A write changes only the set's copy of the current record. The file keeps the old value until
// something stores it: DbUpdate, a move (next, first, last, or a find that lands on another
// record), or closing the set. Each case writes the second row's name, checks that the file still
// has the old one, runs its storing step, and then puts the old name back, so every case starts
// from the same file.
TEST_F(DatabaseTest, WritesArePendingUntilUpdateOrAMove)
{
    using Store = std::function<int(RecordSet &)>;
    struct Case {
        const char *name;
        Store store;
    } cases[] = {
        {"update", [](RecordSet &s) { return DbUpdate(s); }},
        {"moveNext", [](RecordSet &s) { return DbMoveNext(s); }},
        {"moveFirst", [](RecordSet &s) { return DbMoveFirst(s); }},
        {"moveLast", [](RecordSet &s) { return DbMoveLast(s); }},
        {"find of another record", [](RecordSet &s) { return DbFind(s, QStringLiteral("编号='45'")); }},
        {"close", [](RecordSet &s) {
             DbCloseRecordSet(s);
             return 1;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening is needed each time, because the close case leaves the set closed and the
        // moves leave it elsewhere.
        ASSERT_EQ(DbOpenTable(m_set, QStringLiteral("病人")), 1);
        ASSERT_EQ(DbFind(m_set, QStringLiteral("编号='7'")), 1);
        const QString written = QStringLiteral("改：") + QString::fromUtf8(c.name);
        ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), written), 1);
        QString seen;
        DbReadText(m_set, QStringLiteral("名称"), seen);
        EXPECT_EQ(seen, written); // the set shows its own pending write
        // Index 1 is the second row in table order, the first record numbered 7.
        EXPECT_EQ(storedNames().value(1), QStringLiteral("李'四"));
        // Each store callable returns 1; close returns it by hand, because DbCloseRecordSet gives
        // no result.
        EXPECT_EQ(c.store(m_set), 1);
        EXPECT_EQ(storedNames().value(1), written);
        // ?1 and ?2 are bound from the list, so the quote in the old name needs no escaping here.
        DbExecute(m_connection, QStringLiteral("UPDATE 病人 SET 名称 = ?1 WHERE 名称 = ?2"),
                  {QStringLiteral("李'四"), written});
    }
}

// The other connection deletes the last row while it is current in m_set. The pending write then
// fails to store, and the file keeps the other connection's three rows.
TEST_F(DatabaseTest, UpdateOfARowThatIsGoneReportsFailureAndTheSetMovesOn)
{
    // Another record set deletes the row under this set's current record.
    ASSERT_EQ(DbFind(m_set, QStringLiteral("名称='王五'")), 1);
    DbConnection other;
    RecordSet otherSet;
    ASSERT_EQ(DbConnectAccess(other, m_path, QString()), 1);
    DbSetConnection(otherSet, other);
    ASSERT_EQ(DbOpenTable(otherSet, QStringLiteral("病人")), 1);
    ASSERT_EQ(DbFind(otherSet, QStringLiteral("名称='王五'")), 1);
    ASSERT_EQ(DbDeleteCurrent(otherSet), 1);

    // The write itself still succeeds, because it only touches the set's own copy of the vanished
    // row.
    ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), QStringLiteral("赵六")), 1);
    EXPECT_EQ(DbUpdate(m_set), 0);
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李'四"),
                                          QStringLiteral("x' OR '1'='1")}));
    // The dropped write blocks nothing: the set moves and stores again.
    ASSERT_EQ(DbMoveFirst(m_set), 1);
    ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), QStringLiteral("张三丰")), 1);
    EXPECT_EQ(DbUpdate(m_set), 1);
    EXPECT_EQ(storedNames().value(0), QStringLiteral("张三丰"));
}

// A statement run on the connection between a write and its store neither drops the pending write
// nor hides the row the statement inserts. The read still shows the pending name, the move stores
// it, and the set then counts five rows.
TEST_F(DatabaseTest, PendingWritesSurviveAStatementRunBesideTheSet)
{
    ASSERT_EQ(DbFind(m_set, QStringLiteral("编号='45'")), 1);
    ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), QStringLiteral("未存")), 1);
    // The inserted row has only a name, so its number stays NULL and it sorts last in table order.
    ASSERT_TRUE(DbExecute(m_connection, QStringLiteral("INSERT INTO 病人 (名称) VALUES ('旁加')")));
    QString name;
    DbReadText(m_set, QStringLiteral("名称"), name);
    EXPECT_EQ(name, QStringLiteral("未存"));
    ASSERT_EQ(DbMoveFirst(m_set), 1);
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李'四"), QStringLiteral("未存"),
                                          QStringLiteral("王五"), QStringLiteral("旁加")}));
    EXPECT_EQ(recordCount(m_set), 5);
}

// Typed writes go to the first record and are stored by one update. Fractions of a second are
// dropped, not rounded: 23:59:58.700 reads back as 23:59:58, and as the text 2025-12-31 23:59:58.
// Text written to an integer field is accepted only if it reads as a number, and it is stored as
// one: '0456' is later matched by '456', and 9001 is matched by '09001'.
TEST_F(DatabaseTest, TypedValuesRoundTrip)
{
    const QDateTime when(QDate(2025, 12, 31), QTime(23, 59, 58, 700));
    ASSERT_EQ(DbWriteDateTime(m_set, QStringLiteral("日期"), when), 1);
    ASSERT_EQ(DbWriteInt(m_set, QStringLiteral("编号"), 9001), 1);
    ASSERT_EQ(DbWriteBool(m_set, QStringLiteral("标志"), false), 1);
    EXPECT_EQ(DbWriteText(m_set, QStringLiteral("编号"), QStringLiteral("十二")), 0); // not a number
    // A field the table lacks refuses the write and returns 0.
    EXPECT_EQ(DbWriteText(m_set, QStringLiteral("不存在"), QStringLiteral("x")), 0);
    ASSERT_EQ(DbUpdate(m_set), 1);

    // Reopening reads the row from the file, so the checks below see stored values, not a pending
    // buffer.
    ASSERT_EQ(DbOpenTable(m_set, QStringLiteral("病人")), 1);
    QDateTime date;
    int number = 0;
    bool flag = true;
    QString text;
    EXPECT_EQ(DbReadDateTime(m_set, QStringLiteral("日期"), date), 1);
    EXPECT_EQ(date, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(DbReadInt(m_set, QStringLiteral("编号"), number), 1);
    EXPECT_EQ(number, 9001);
    EXPECT_EQ(DbReadBool(m_set, QStringLiteral("标志"), flag), 1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(DbReadText(m_set, QStringLiteral("日期"), text), 1);
    EXPECT_EQ(text, QStringLiteral("2025-12-31 23:59:58"));
    EXPECT_EQ(DbFind(m_set, QStringLiteral("编号='09001'")), 1);

    // A number written as text is stored as a number.
    ASSERT_EQ(DbWriteText(m_set, QStringLiteral("编号"), QStringLiteral("0456")), 1);
    ASSERT_EQ(DbUpdate(m_set), 1);
    EXPECT_EQ(DbSetFilter(m_set, QStringLiteral("编号='456'")), 1);
    EXPECT_EQ(recordCount(m_set), 1);
}

// DbAddNew appends a blank record, which the set counts at once (five rows) and makes current.
// DbUpdate stores it, and writes that follow are held like any others until the move stores them.
// A new record deleted before it was stored leaves the file as it was. A new record that was
// stored and then deleted is removed from the file.
TEST_F(DatabaseTest, AddNewAppendsARecordThatTheInsertSequenceStores)
{
    ASSERT_EQ(DbAddNew(m_set), 1);
    EXPECT_EQ(recordCount(m_set), 5);
    // The update stores the blank row first, so the writes below change that stored row rather
    // than adding a second one.
    ASSERT_EQ(DbUpdate(m_set), 1);
    ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), QStringLiteral("赵六")), 1);
    ASSERT_EQ(DbWriteInt(m_set, QStringLiteral("编号"), 8), 1);
    ASSERT_EQ(DbMoveFirst(m_set), 1);
    // The new row comes last in table order, so it is appended to the expected list.
    EXPECT_EQ(storedNames(), originalNames() << QStringLiteral("赵六"));

    // An added record that was never stored goes with a delete, and nothing reaches the file.
    ASSERT_EQ(DbAddNew(m_set), 1);
    ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), QStringLiteral("草稿")), 1);
    ASSERT_EQ(DbDeleteCurrent(m_set), 1);
    // Five counts the four original rows and the stored row; the unstored draft is gone.
    EXPECT_EQ(recordCount(m_set), 5);
    DbMoveFirst(m_set);
    EXPECT_EQ(storedNames(), originalNames() << QStringLiteral("赵六"));

    // A stored new record goes too.
    ASSERT_EQ(DbAddNew(m_set), 1);
    ASSERT_EQ(DbUpdate(m_set), 1);
    ASSERT_EQ(DbDeleteCurrent(m_set), 1);
    EXPECT_EQ(storedNames(), originalNames() << QStringLiteral("赵六"));
}

// After DbDeleteCurrent no record is current: the count drops by one, and reads return 0 and leave
// their targets alone. The next DbMoveNext lands on the record that followed the deleted one, here
// the row numbered 45. Deleting the last record leaves nothing to move to, so the set reports its
// end.
TEST_F(DatabaseTest, DeleteRemovesTheRecordAndTheNextMoveLandsAfterIt)
{
    ASSERT_EQ(DbFind(m_set, QStringLiteral("编号='7'")), 1);
    ASSERT_EQ(DbDeleteCurrent(m_set), 1);
    EXPECT_EQ(recordCount(m_set), 3);
    QString name = QStringLiteral("unchanged");
    EXPECT_EQ(DbReadText(m_set, QStringLiteral("名称"), name), 0); // no record is current
    EXPECT_EQ(name, QStringLiteral("unchanged"));
    ASSERT_EQ(DbMoveNext(m_set), 1);
    DbReadText(m_set, QStringLiteral("名称"), name);
    EXPECT_EQ(name, QStringLiteral("x' OR '1'='1"));
    EXPECT_EQ(storedNames(),
              (QStringList{QStringLiteral("张三"), QStringLiteral("x' OR '1'='1"), QStringLiteral("王五")}));

    DbMoveLast(m_set);
    ASSERT_EQ(DbDeleteCurrent(m_set), 1);
    EXPECT_EQ(DbMoveNext(m_set), 0);
    EXPECT_TRUE(m_set.atEnd());
}

// Three ways a set ends up with no open table: a failed connect on its connection, an unknown
// table name, and closing the set. After each of them, every call listed below returns 0, reads
// leave their targets as they were, and recordCount is 0. The final check confirms the file was
// not touched.
TEST_F(DatabaseTest, WithoutATableEveryOperationReturnsZeroAndLeavesTargets)
{
    struct Case {
        const char *name;
        std::function<void(DbConnection &, RecordSet &)> breakIt;
    } cases[] = {
        {"missing file", [this](DbConnection &c, RecordSet &s) {
             // A failed connect on the bound connection closes the set's table, so even a valid
             // table name no longer opens.
             EXPECT_EQ(DbConnectAccess(c, m_dir.filePath(QStringLiteral("无.mdb")), QString()), 0);
             EXPECT_EQ(DbOpenTable(s, QStringLiteral("病人")), 0);
         }},
        {"unknown table", [](DbConnection &, RecordSet &s) {
             // Quotes and SQL after the name are taken as part of a table name that does not
             // exist.
             EXPECT_EQ(DbOpenTable(s, QStringLiteral("病人\"; DROP TABLE 病人; --")), 0);
         }},
        {"never opened", [](DbConnection &, RecordSet &s) { DbCloseRecordSet(s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DbConnection connection;
        RecordSet set;
        ASSERT_EQ(DbConnectAccess(connection, m_path, QString()), 1);
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("病人")), 1);
        c.breakIt(connection, set);

        QString text = QStringLiteral("keep");
        int number = 42;
        bool flag = true;
        QDateTime date(QDate(2000, 1, 1), QTime(1, 2, 3));
        EXPECT_EQ(DbReadText(set, QStringLiteral("名称"), text), 0);
        EXPECT_EQ(DbReadInt(set, QStringLiteral("编号"), number), 0);
        EXPECT_EQ(DbReadBool(set, QStringLiteral("标志"), flag), 0);
        EXPECT_EQ(DbReadDateTime(set, QStringLiteral("日期"), date), 0);
        EXPECT_EQ(text, QStringLiteral("keep"));
        EXPECT_EQ(number, 42);
        EXPECT_TRUE(flag);
        EXPECT_EQ(date, QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3)));
        EXPECT_EQ(DbSetFilter(set, QStringLiteral("编号='7'")), 0);
        DbSetFilter(set, QString());
        EXPECT_EQ(DbFind(set, QStringLiteral("编号='7'")), 0);
        EXPECT_EQ(DbMoveFirst(set), 0);
        EXPECT_EQ(DbMoveLast(set), 0);
        EXPECT_EQ(DbMoveNext(set), 0);
        EXPECT_EQ(DbSkip(set), 0);
        EXPECT_EQ(DbWriteText(set, QStringLiteral("名称"), QStringLiteral("x")), 0);
        EXPECT_EQ(DbWriteInt(set, QStringLiteral("编号"), 1), 0);
        EXPECT_EQ(DbWriteBool(set, QStringLiteral("标志"), true), 0);
        EXPECT_EQ(DbWriteDateTime(set, QStringLiteral("日期"), QDateTime::currentDateTime()), 0);
        EXPECT_EQ(DbAddNew(set), 0);
        EXPECT_EQ(DbUpdate(set), 0);
        EXPECT_EQ(DbDeleteCurrent(set), 0);
        EXPECT_EQ(recordCount(set), 0);
    }
    EXPECT_EQ(storedNames(), originalNames());
}

// DbConnectAccess first stores the pending writes of the set bound to the connection and closes
// its table, even when the new connect fails. The binding survives, so after a successful connect
// the set needs only DbOpenTable.
TEST_F(DatabaseTest, ConnectingAgainClosesTheBoundSetsTablesAfterStoringTheirWrites)
{
    ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), QStringLiteral("张三丰")), 1);
    EXPECT_EQ(DbConnectAccess(m_connection, m_dir.filePath(QStringLiteral("无.mdb")), QString()), 0);
    EXPECT_FALSE(m_set.isOpen());
    EXPECT_EQ(storedNames().value(0), QStringLiteral("张三丰"));
    // Still bound: after a good connect the set opens without binding again.
    ASSERT_EQ(DbConnectAccess(m_connection, m_path, QString()), 1);
    EXPECT_EQ(DbOpenTable(m_set, QStringLiteral("病人")), 1);
}

// DbTransaction begins when constructed and rolls back when destroyed, unless commit() was called.
// After a rollback, the open set reads the file again and shows four rows, with the first one
// current. A nested DbTransaction also reports itself active and is undone on its own when it
// leaves scope without a commit: here its DELETE disappears, while the outer commit keeps the
// written name.
TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted)
{
    {
        DbTransaction transaction(m_connection);
        ASSERT_TRUE(transaction.isActive());
        ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), QStringLiteral("回滚")), 1);
        ASSERT_EQ(DbUpdate(m_set), 1);
        ASSERT_EQ(DbAddNew(m_set), 1);
        // The move stores the pending write to the added record, so the five rows are inside the
        // transaction.
        ASSERT_EQ(DbMoveFirst(m_set), 1);
        EXPECT_EQ(recordCount(m_set), 5);
    }
    EXPECT_EQ(storedNames(), originalNames());
    // The open set sees the file again, not the rolled-back rows.
    EXPECT_EQ(recordCount(m_set), 4);
    QString name;
    DbReadText(m_set, QStringLiteral("名称"), name);
    EXPECT_EQ(name, QStringLiteral("张三"));

    {
        DbTransaction transaction(m_connection);
        ASSERT_EQ(DbWriteText(m_set, QStringLiteral("名称"), QStringLiteral("提交")), 1);
        ASSERT_EQ(DbUpdate(m_set), 1);
        {
            DbTransaction inner(m_connection);
            ASSERT_TRUE(inner.isActive());
            DbExecute(m_connection, QStringLiteral("DELETE FROM 病人"));
        }
        EXPECT_TRUE(transaction.commit());
    }
    EXPECT_EQ(storedNames().value(0), QStringLiteral("提交"));
    EXPECT_EQ(storedNames().size(), 4);
}

namespace {

// Reads 16 bytes, the length of SQLite's header string including its final zero. A file that
// cannot be opened gives an empty array, which never equals the header.
QByteArray fileHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(16);
}

} // namespace

// A file created with a password does not begin with the SQLite header and opens only with that
// exact password. A wrong password, no password, and the password on the plain file all fail, and
// the error text never repeats the wrong password. The password contains a quote and still works.
// The plain file opens read-only with plain SQLite and can be queried.
TEST(DatabaseFileTest, EncryptedFileNeedsItsPasswordAndPlainFileIsPlainSqlite)
{
    QTemporaryDir dir;
    const QString encrypted = dir.filePath(QStringLiteral("mbk.mdb"));
    const QString plain = dir.filePath(QStringLiteral("操作规范.mdb"));
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectOrCreate(connection, encrypted, QStringLiteral("病区'密码")), 1);
        ASSERT_TRUE(DbExecute(connection, QStringLiteral("CREATE TABLE 用户 (用户 TEXT); "
                                                         "INSERT INTO 用户 VALUES ('退出记录')")));
        DbConnection plainConnection;
        ASSERT_EQ(DbConnectOrCreate(plainConnection, plain, QString()), 1);
        ASSERT_TRUE(DbExecute(plainConnection, QStringLiteral("CREATE TABLE 呼吸疾病 (诊断 TEXT)")));
    }
    // Giving the size explicitly keeps the trailing zero byte, where a C string would end.
    EXPECT_NE(fileHeader(encrypted), QByteArray("SQLite format 3\0", 16));
    EXPECT_EQ(fileHeader(plain), QByteArray("SQLite format 3\0", 16));

    DbConnection connection;
    EXPECT_EQ(DbConnectAccess(connection, encrypted, QStringLiteral("wrong")), 0);
    EXPECT_FALSE(connection.lastError().contains(QStringLiteral("wrong")));
    EXPECT_EQ(DbConnectAccess(connection, encrypted, QString()), 0);
    EXPECT_EQ(DbConnectAccess(connection, plain, QStringLiteral("病区'密码")), 0);
    ASSERT_EQ(DbConnectAccess(connection, encrypted, QStringLiteral("病区'密码")), 1);
    RecordSet set;
    DbSetConnection(set, connection);
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("用户")), 1);
    QString name;
    EXPECT_EQ(DbReadText(set, QStringLiteral("用户"), name), 1);
    EXPECT_EQ(name, QStringLiteral("退出记录"));

    // The plain file is an ordinary SQLite file for any other tool.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(plain).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // sqlite3_close as the deleter closes the handle even when a failed assertion returns early.
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(raw, sqlite3_close);
    EXPECT_EQ(sqlite3_exec(raw, "SELECT count(*) FROM 呼吸疾病", nullptr, nullptr, nullptr), SQLITE_OK);
}
