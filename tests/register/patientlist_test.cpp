// The patient list's rules and its fill over real patient tables.
#include "patientlist.h"
#include "patientselection.h"

#include "database.h"
#include "testrundir.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace corvalen;
using corvalen::test::TestRunDir;

namespace {

// The cases walk the boundaries. Females aged up to 10 get 4, 11 to 69 get 0, and 70 or more get
// 2. Any other sex text, including empty and "女 " with a trailing space, takes 5, 1 and 3.
TEST(ListIconIndex, FollowsSexAndAgeBoundaries)
{
    struct Case {
        const char *sex;
        int age;
        int icon;
    };
    const Case cases[] = {{"女", 10, 4}, {"女", 11, 0}, {"女", 69, 0}, {"女", 70, 2}, {"女", 0, 4},
                          {"男", 10, 5}, {"男", 11, 1}, {"男", 69, 1}, {"男", 70, 3}, {"", 10, 5},
                          {"", 70, 3},   {"其他", 11, 1}, {"女 ", 40, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(ListIconIndex(QString::fromUtf8(c.sex), c.age), c.icon) << c.sex << c.age;
}

TEST(PatientListIcon, SixDistinctPictures)
{
    std::vector<QImage> images;
    // Each of the six icon indexes yields a non-null picture, rendered at 16 by 16 for comparison.
    for (int i = 0; i < 6; ++i) {
        const QIcon icon = PatientListIcon(i);
        ASSERT_FALSE(icon.isNull()) << i;
        images.push_back(icon.pixmap(16, 16).toImage());
    }
    // Every pair of the six images must differ.
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_NE(images[i], images[j]) << i << " " << j;
    // Index 6 is past the six and gives a null icon.
    EXPECT_TRUE(PatientListIcon(6).isNull());
}

TEST(DoctorFilter, WholeDepartmentHasNoCriterionAndQuotesAreDoubled)
{
    // The whole department gives no criterion, even when a doctor is named.
    EXPECT_FALSE(DoctorFilter(true, QStringLiteral("张医生")).has_value());
    const auto filter = DoctorFilter(false, QStringLiteral("O'Neil"));
    ASSERT_TRUE(filter.has_value());
    // The single quote in O'Neil is doubled in the filter text, while value keeps it as typed.
    EXPECT_EQ(filter->text(), QStringLiteral("主管医生='O''Neil'"));
    EXPECT_EQ(filter->value, QStringLiteral("O'Neil"));
}

TEST(PatientCountText, WordNumberAndPersonWithoutSpaces)
{
    // Count texts join the list word, the number and 人 with no spaces, shown here from 0 up to six
    // digits.
    EXPECT_EQ(PatientCountText(PatientState::InHospital, 0), QStringLiteral("在院患者0人"));
    EXPECT_EQ(PatientCountText(PatientState::PendingSettlement, 12), QStringLiteral("待结患者12人"));
    EXPECT_EQ(PatientCountText(PatientState::Discharged, 100000), QStringLiteral("出院患者100000人"));
    EXPECT_EQ(PatientTableName(PatientState::PendingSettlement), QStringLiteral("待结病人"));
}

TEST(PatientInfoText, JoinsTheLabelledPieces)
{
    PatientInfo p;
    p.patientName = QStringLiteral("李娜");
    p.patientSex = QStringLiteral("女");
    p.patientAge = 8;
    p.inpatientNumber = 1024;
    p.bedNumber = 12;
    p.admissionDateText = QStringLiteral("2008年3月5日");
    p.patientDiagnosis = QStringLiteral("肺炎");
    p.patientAddress = QStringLiteral("城关镇");
    // The labelled pieces are joined by CRLF after a heading and a blank line. Age gets " 岁" and
    // bed gets "床".
    EXPECT_EQ(PatientInfoText(p),
              QStringLiteral("当前患者信息：\r\n\r\n【姓  名】李娜\r\n【性  别】女\r\n【年  龄】8 岁\r\n"
                             "【住院号】1024\r\n【床  号】12床\r\n【入院日期】2008年3月5日\r\n【诊断】肺炎\r\n"
                             "【住址】城关镇"));
}

TEST(EditingRightsAllow, LevelsDoctorsAndTheDischargedList)
{
    struct Case {
        bool discharged;
        const char *level;
        const char *doctor;
        bool allowed;
    };
    // The discharged list refuses every level shown. Otherwise 主任, 超级管理员 and an empty level are
    // allowed for any doctor. 医师 is allowed only on an exact match with the current doctor, so a
    // trailing space fails. 护士 is refused here.
    const Case cases[] = {{false, "医师", "张医生", true},      {false, "医师", "王医生", false},
                          {false, "医师", "张医生 ", false},    {false, "主任", "王医生", true},
                          {false, "超级管理员", "", true},      {false, "护士", "王医生", false},
                          {false, "", "张医生", true},          {true, "医师", "张医生", false},
                          {true, "主任", "张医生", false},      {true, "超级管理员", "张医生", false}};
    for (const Case &c : cases)
        EXPECT_EQ(EditingRightsAllow(c.discharged, QString::fromUtf8(c.level),
                                     QString::fromUtf8(c.doctor), QStringLiteral("张医生")),
                  c.allowed)
            << c.level << "/" << c.doctor << "/" << c.discharged;
}

// Three pending-settlement rows are stored out of number order (12, 3, 7), so table order and
// sorted order differ.
class PatientFillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.install()) << run.installError().toStdString();
        ASSERT_EQ(DbConnectAccess(connection, run.file(QStringLiteral("库.mdb")), QString()), 1);
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("待结病人")), 1);
        const struct {
            int number;
            const char *name, *sex;
            int age;
            const char *diagnosis, *doctor;
        } rows[] = {{12, "甲", "女", 70, "痹病", "张医生"},
                    {3, "乙", "男", 5, "哮喘", "O'Neil"},
                    {7, "丙", "女", 30, "面瘫", "张医生"}};
        for (const auto &r : rows) {
            DbAddNew(set);
            DbWriteInt(set, QStringLiteral("住院号"), r.number);
            DbWriteText(set, QStringLiteral("姓名"), QString::fromUtf8(r.name));
            DbWriteText(set, QStringLiteral("性别"), QString::fromUtf8(r.sex));
            DbWriteInt(set, QStringLiteral("年龄"), r.age);
            DbWriteText(set, QStringLiteral("诊断"), QString::fromUtf8(r.diagnosis));
            DbWriteText(set, QStringLiteral("主管医生"), QString::fromUtf8(r.doctor));
            DbUpdate(set);
        }
        // The table is opened again after the adds, and the fills below read from it.
        DbOpenTable(set, QStringLiteral("待结病人"));
    }

    TestRunDir run;
    DbConnection connection;
    RecordSet set;
    PatientListModel model;
};

TEST_F(PatientFillTest, FillsInTableOrderWithNumbersAlongside)
{
    // Table order puts 甲 (number 12) first. Its icon 2 means female aged 70, and 乙's icon 5 means
    // male aged 5.
    FillPatientList(set, connection, model);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.itemText(0), QStringLiteral("甲"));
    EXPECT_EQ(model.numberText(0), QStringLiteral("12"));
    EXPECT_EQ(model.iconIndex(0), 2);
    EXPECT_EQ(model.iconIndex(1), 5);
    EXPECT_EQ(model.index(2, PatientListModel::NumberColumn).data().toString(), QStringLiteral("7"));
    // Filling leaves the record set open, so it can still be counted.
    EXPECT_EQ(recordCount(set), 3); // the record set stays open and countable

    // With the O'Neil filter only row 3 remains, and ListText::Diagnosis puts its diagnosis in the
    // text column.
    DbSetFilter(set, DoctorFilter(false, QStringLiteral("O'Neil")));
    FillPatientList(set, connection, model, ListText::Diagnosis);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.itemText(0), QStringLiteral("哮喘"));
    EXPECT_EQ(model.numberText(0), QStringLiteral("3"));

    // Sorted by 住院号 with no filter, the first row is 3 and the last is 12.
    DbOpenTableSorted(set, QStringLiteral("待结病人"), QStringLiteral("住院号 ASC"));
    DbSetFilter(set, DoctorFilter(true, QString()));
    FillPatientList(set, connection, model);
    EXPECT_EQ(model.numberText(0), QStringLiteral("3"));
    EXPECT_EQ(model.numberText(2), QStringLiteral("12"));

    // A closed record set fills an empty model, and numberText for a missing row is an empty
    // string.
    DbCloseRecordSet(set);
    FillPatientList(set, connection, model);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.numberText(0), QString());
}

TEST_F(PatientFillTest, DoctorNamesSkipTheFirstStoredRow)
{
    DbConnection users;
    RecordSet userSet;
    const QString mbk = run.file(QStringLiteral("mbk.mdb"));
    ASSERT_EQ(DbConnectAccess(users, mbk, QString()), 1);
    DbSetConnection(userSet, users);
    DbOpenTable(userSet, QStringLiteral("用户"));
    // Two names are added to the users table of mbk.mdb.
    for (const char *name : {"张医生", "李主任"}) {
        DbAddNew(userSet);
        DbWriteText(userSet, QStringLiteral("用户"), QString::fromUtf8(name));
        DbUpdate(userSet);
    }
    DbConnection c;
    RecordSet s;
    // Read through a fresh connection and set, both added names come back in stored order. A file
    // that does not exist gives an empty list.
    EXPECT_EQ(ReadDoctorNames(c, s, mbk, QString()), QStringList({"张医生", "李主任"}));
    DbConnection missing;
    RecordSet none;
    EXPECT_EQ(ReadDoctorNames(missing, none, run.file(QStringLiteral("无.mdb")), QString()),
              QStringList());
}

// A ward's whole history: a million discharged patients made in SQL, listed, scrolled to the end,
// sorted and filtered. Only the rows looked at are read.
class LongListTest : public ::testing::Test {
protected:
    // The million rows are built once for the whole suite, in a run directory that its tests share
    // and TearDownTestSuite deletes.
    static void SetUpTestSuite()
    {
        run = new TestRunDir;
        ASSERT_TRUE(run->install()) << run->installError().toStdString();
        DbConnection c;
        ASSERT_EQ(DbConnectAccess(c, run->file(QStringLiteral("库.mdb")), QString()), 1);
        // 住院号 falls as the rows were stored, so the 入院时间 sort turns the list around.
        QString error;
        // The recursive CTE counts i from 0 while i < kRows - 1, giving kRows rows. Each row gets
        // 住院号 2000000 - i, sex alternating from 女, age i % 95, and 李医生 on every thousandth i.
        ASSERT_TRUE(DbExecute(c, QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO 出院病人 (住院号, 姓名, 性别, 年龄, 住址, 诊断, 入院日期, 日期部分, 月部分, 床号, 主管医生) "
            "SELECT 2000000 - i, '病人' || i, CASE i % 2 WHEN 0 THEN '女' ELSE '男' END, i % 95, '城关镇', "
            "CASE i % 3 WHEN 0 THEN '痹病' WHEN 1 THEN '哮喘' ELSE '面瘫' END, '2008-03-05 15:20:00', "
            "'2008年3月5日', '3月', i % 60, CASE WHEN i % 1000 = 0 THEN '李医生' ELSE '医生' || (i % 7) END "
            "FROM n").arg(kRows - 1), {}, &error)) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete run;
        run = nullptr;
    }
    // Each test opens its own connection to the shared database, and the set starts with no
    // filter.
    void SetUp() override
    {
        ASSERT_EQ(DbConnectAccess(connection, run->file(QStringLiteral("库.mdb")), QString()), 1);
        DbSetFilter(set, QString());
        DbSetConnection(set, connection);
    }

    static constexpr int kRows = 1000000;
    static TestRunDir *run;
    DbConnection connection;
    RecordSet set;
    PatientListModel model;
};
TestRunDir *LongListTest::run = nullptr;

TEST_F(LongListTest, ListsScrollsToTheEndSortsAndFilters)
{
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("出院病人")), 1);
    DbSetFilter(set, DoctorFilter(true, QString()));
    ASSERT_TRUE(FillPatientList(set, connection, model));
    ASSERT_EQ(model.rowCount(), kRows);
    // recordCount over the unfiltered set puts the full million into the count text.
    EXPECT_EQ(PatientCountText(PatientState::Discharged, recordCount(set)), QStringLiteral("出院患者1000000人"));
    EXPECT_EQ(model.itemText(0), QStringLiteral("病人0"));
    // Row 0 is i = 0, so its number is 2000000 - 0. The last row is i = 999999, giving 1000001.
    EXPECT_EQ(model.numberText(0), QStringLiteral("2000000"));
    EXPECT_EQ(model.iconIndex(0), 4); // 女, 0 years
    EXPECT_EQ(model.itemText(kRows - 1), QStringLiteral("病人999999"));
    EXPECT_EQ(model.numberText(kRows - 1), QStringLiteral("1000001"));
    EXPECT_EQ(model.index(kRows - 1, PatientListModel::NumberColumn).data().toString(), QStringLiteral("1000001"));
    EXPECT_EQ(model.iconIndex(kRows - 1), 1); // 男, 999999 % 95 = 29 years
    EXPECT_EQ(model.iconIndex(70), 2);        // 女, 70 years
    EXPECT_EQ(model.iconIndex(71), 3);        // 男, 71 years
    EXPECT_EQ(model.itemText(kRows / 2), QStringLiteral("病人500000"));

    // The view and the screen reader read the same model, and only what is in view.
    QTreeView view;
    // Uniform row heights let the view place rows without measuring each one.
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(177, 128);
    view.show();
    QApplication::processEvents();
    // After scrolling to the bottom, the last row's rectangle must sit inside the viewport and
    // hit-test back to that row's name.
    view.scrollToBottom();
    QApplication::processEvents();
    const QRect lastShown = view.visualRect(model.index(kRows - 1, 0));
    EXPECT_TRUE(view.viewport()->rect().contains(lastShown.center()));
    EXPECT_EQ(view.indexAt(lastShown.center()).data().toString(), QStringLiteral("病人999999"));
    // The accessibility table reports the full row count and names the last cell from the same
    // model.
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->tableInterface(), nullptr);
    EXPECT_EQ(tree->tableInterface()->rowCount(), kRows);
    QAccessibleInterface *last = tree->tableInterface()->cellAt(kRows - 1, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("病人999999"));

    // 入院时间: ascending inpatient number, here the stored order turned around.
    ASSERT_EQ(DbOpenTableSorted(set, QStringLiteral("出院病人"), QStringLiteral("住院号 ASC")), 1);
    DbSetFilter(set, DoctorFilter(true, QString()));
    ASSERT_TRUE(FillPatientList(set, connection, model));
    ASSERT_EQ(model.rowCount(), kRows);
    EXPECT_EQ(model.numberText(0), QStringLiteral("1000001"));
    EXPECT_EQ(model.itemText(0), QStringLiteral("病人999999"));
    EXPECT_EQ(model.numberText(kRows - 1), QStringLiteral("2000000"));

    // One doctor's thousand, in table order, by diagnosis.
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("出院病人")), 1);
    DbSetFilter(set, DoctorFilter(false, QStringLiteral("李医生")));
    ASSERT_TRUE(FillPatientList(set, connection, model, ListText::Diagnosis));
    // i % 1000 = 0 selects i = 0, 1000, …, 999000, which is a thousand rows.
    ASSERT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(recordCount(set), 1000);
    EXPECT_EQ(model.numberText(999), QStringLiteral("1001000")); // i = 999000
    EXPECT_EQ(model.itemText(999), QStringLiteral("痹病"));     // 999000 % 3 = 0
    EXPECT_EQ(model.itemText(1), QStringLiteral("哮喘"));       // i = 1000

    // Selecting a patient far down finds the row without reading the others.
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("出院病人")), 1);
    DbSetFilter(set, QString());
    // DbFind locates number 1000001 directly, and the name is read from the found row.
    ASSERT_EQ(DbFind(set, Criterion::equals(QStringLiteral("住院号"), QStringLiteral("1000001"))), 1);
    QString name;
    ASSERT_EQ(DbReadText(set, QStringLiteral("姓名"), name), 1);
    EXPECT_EQ(name, QStringLiteral("病人999999"));
}

} // namespace
