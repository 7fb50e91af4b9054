// The sample-case layout over the shipped cases: department items and radios with their counts and
// captions, icons, a case pick with its tabs from 模板库, "退 出", and that nothing writes the library.
#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "layoutfixture.h"

#include "recordtypes.h"
#include "samplecases.h"
#include "statusbar.h"
#include "toolbar.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// One row of the 模板库 table as addSampleRow writes it; the tests fill it by aggregate
// initialisation, so the field order is the order of their braced values.
struct SampleRow {
    QString department;
    QString diagnosis;
    int number;
    QString name;
    QString sex;
    int age;
};

// Builds the shipped case documents once for the whole suite into a temporary folder, then copies
// them into each test's own 模板库 folder, so a test that adds or deletes files or rows leaves the
// next test untouched.
class SampleCasesTest : public LayoutTest {
protected:
    // Runs once before the first test of the suite. The count and error text are kept in statics
    // because gtest cannot fail a test from here; SetUp asserts on them instead.
    static void SetUpTestSuite()
    {
        s_built = new QTemporaryDir;
        QString error;
        // The returned count is compared later with the number of case files that the table's rows
        // match, so every built document must belong to some case.
        s_count = BuildMissingFormatTemplates(QStringLiteral(CORVALEN_SOURCE_DIR "/templates/模板库"),
                                              s_built->path(), &error);
        s_error = error;
    }
    // Deleting the QTemporaryDir removes the built folder with it, as QTemporaryDir does by
    // default.
    static void TearDownTestSuite()
    {
        delete s_built;
        s_built = nullptr;
    }
    // The base SetUp must run first, since sampleFile resolves paths inside its run folder.
    void SetUp() override
    {
        LayoutTest::SetUp();
        // An ASSERT in SetUp stops the test body from running, so no test runs against a missing
        // library.
        ASSERT_GT(s_count, 0) << S(s_error);
        const QDir built(s_built->path());
        // QFile::copy does not overwrite, so a file already present under the same name fails the
        // assert.
        for (const QString &file : built.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(built.filePath(file), sampleFile(file)));
    }
    QString sampleFile(const QString &file) const { return run.file(QStringLiteral("模板库/") + file); }

    // Appends one row to the run's 模板库 table through the same database calls the program uses; 1
    // is their success value. It returns false if the connection, the table or the final update
    // fails. The admission date and the doctor are fixed because no test checks them.
    bool addSampleRow(const SampleRow &row) const
    {
        DbConnection connection;
        if (DbConnectAccess(connection, mbk(), QString()) != 1)
            return false;
        RecordSet set;
        DbSetConnection(set, connection);
        if (DbOpenTable(set, QStringLiteral("模板库")) != 1)
            return false;
        DbAddNew(set);
        DbWriteText(set, QStringLiteral("科别"), row.department);
        DbWriteText(set, QStringLiteral("诊断"), row.diagnosis);
        DbWriteInt(set, QStringLiteral("住院号"), row.number);
        DbWriteText(set, QStringLiteral("姓名"), row.name);
        DbWriteText(set, QStringLiteral("性别"), row.sex);
        DbWriteInt(set, QStringLiteral("年龄"), row.age);
        DbWriteDateTime(set, QStringLiteral("入院日期"), QDateTime(QDate(2024, 1, 2), QTime(9, 0)));
        DbWriteText(set, QStringLiteral("主管医生"), QStringLiteral("示教医师"));
        return DbUpdate(set) == 1;
    }
    // Files are named name + number + type + ".ewd", e.g. 甲, 990001, 住院病历 gives 甲990001住院病历.ewd,
    // the pattern the shipped-case test matches. The type is also the body text, which the tests
    // compare with shownText().
    void writeSample(const QString &name, int number, const QString &type) const
    {
        writeDocument(sampleFile(name + QString::number(number) + type + QStringLiteral(".ewd")), type);
    }

    // qobject_cast gives null if the tree's model is not a QStandardItemModel; the helpers below
    // use the result without checking.
    QStandardItemModel *tree() const
    {
        return qobject_cast<QStandardItemModel *>(get<QTreeView>(QStringLiteral("树型框1"))->model());
    }
    // Only the top-level items of column 0 are read, in display order.
    QStringList treeTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tree()->rowCount(); ++i)
            texts << tree()->item(i)->text();
        return texts;
    }
    QString count() const { return get<QLabel>(QStringLiteral("透明标签7"))->text(); }
    QString radio5() const { return get<QRadioButton>(QStringLiteral("单选框5"))->text(); }
    // An ASSERT inside a void helper only returns from the helper, so the test goes on after a
    // diagnosis is missing. The case is chosen by setting the current index rather than by a mouse
    // click.
    void pick(const QString &diagnosis)
    {
        const QStringList texts = treeTexts();
        const int row = texts.indexOf(diagnosis);
        ASSERT_GE(row, 0) << S(diagnosis);
        get<QTreeView>(QStringLiteral("树型框1"))->setCurrentIndex(tree()->index(row, 0));
    }
    QPushButton *leave() const { return get<QPushButton>(QStringLiteral("按钮4")); }

    // Static inline members are shared by every test of the suite and need no definition outside
    // the class.
    static inline QTemporaryDir *s_built = nullptr;
    static inline int s_count = 0;
    static inline QString s_error;
};

// Every shipped case has its first-tab record and further documents; every department several cases.
TEST_F(SampleCasesTest, ShippedCasesHaveTheirDocuments)
{
    // Reads the table directly rather than through the window, so the check does not depend on the
    // layout.
    DbConnection connection;
    ASSERT_EQ(DbConnectAccess(connection, mbk(), QString()), 1);
    RecordSet set;
    DbSetConnection(set, connection);
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("模板库")), 1);
    QMap<QString, int> perDepartment;
    int documents = 0;
    // Stops as soon as a move does not return 1 or the set is at its end; an empty table never
    // enters the loop.
    for (bool more = DbMoveFirst(set) == 1; more && !set.atEnd(); more = DbMoveNext(set) == 1) {
        QString department, name;
        int number = 0;
        DbReadText(set, QStringLiteral("科别"), department);
        DbReadText(set, QStringLiteral("姓名"), name);
        DbReadInt(set, QStringLiteral("住院号"), number);
        ++perDepartment[department];
        // A wildcard on name and number, e.g. 马永福900401*.ewd, collects every document of that
        // case.
        const QStringList files = QDir(run.file(QStringLiteral("模板库")))
                                      .entryList({name + QString::number(number) + QStringLiteral("*.ewd")});
        SCOPED_TRACE(S(name));
        // At least the first-tab record plus one further document.
        EXPECT_GE(files.size(), 2);
        EXPECT_TRUE(files.contains(name + QString::number(number) + QStringLiteral("住院病历.ewd"))
                    || files.contains(name + QString::number(number)
                                      + QStringLiteral("24小时出入院记录.ewd")));
        // The sum over all cases must match the count built in SetUpTestSuite, checked after the
        // loop.
        documents += int(files.size());
    }
    for (const char16_t *d : {u"内科", u"外科", u"妇科", u"骨科"})
        EXPECT_GE(perDepartment.value(QString::fromUtf16(d)), 3) << S(QString::fromUtf16(d));
    EXPECT_EQ(documents, s_count) << "every built document belongs to a case of the table";
}

TEST_F(SampleCasesTest, DepartmentItemsAndRadiosListTheirCases)
{
    // The menu command, its department and how many shipped cases that department has.
    const struct {
        const char16_t *command, *department;
        int count;
    } rows[] = {
        {u"OnMenuSampleCasesInternal", u"内科", 4},
        {u"OnMenuSampleCasesSurgical", u"外科", 3},
        {u"OnMenuSampleCasesGynaecology", u"妇科", 3},
        {u"OnMenuSampleCasesOrthopaedics", u"骨科", 4},
    };
    open();
    // Each command switches department in the same window, without reopening it.
    for (const auto &row : rows) {
        const QString department = QString::fromUtf16(row.department);
        SCOPED_TRACE(S(department));
        action(QString::fromUtf16(row.command))->trigger();
        EXPECT_EQ(window->sampleLayout().sampleCaseDepartment(), department);
        EXPECT_EQ(radio5(), department + QStringLiteral("模板"));
        // E.g. 内科 with 4 cases gives "共有内科模板4个".
        EXPECT_EQ(count(), QStringLiteral("共有") + department + QStringLiteral("模板")
                               + QString::number(row.count) + QStringLiteral("个"));
        EXPECT_EQ(tree()->rowCount(), row.count);
        EXPECT_TRUE(window->sampleCaseMode());
        // Until a case is picked, no document and no exit button are shown.
        EXPECT_TRUE(window->documentComponent()->isHidden());
        EXPECT_TRUE(leave()->isHidden());
    }
    // After the loop the last department, 骨科, is still listed.
    EXPECT_EQ(treeTexts(), (QStringList{QStringLiteral("腰椎间盘突出症"), QStringLiteral("右股骨颈骨折"),
                                        QStringLiteral("左肱骨髁上骨折"), QStringLiteral("左胫腓骨干闭合性骨折")}))
        << "by 诊断 in pinyin order";

    // 单选框4 lists every case, 4 + 3 + 3 + 4 = 14, while radio 5 keeps the department caption.
    get<QRadioButton>(QStringLiteral("单选框4"))->click();
    EXPECT_EQ(count(), QStringLiteral("共有模板14个"));
    EXPECT_EQ(radio5(), QStringLiteral("骨科模板"));
    // Going back to radio 5 filters by the remembered department again.
    get<QRadioButton>(QStringLiteral("单选框5"))->click();
    EXPECT_EQ(count(), QStringLiteral("共有骨科模板4个"));
    EXPECT_EQ(tree()->rowCount(), 4);
}

TEST_F(SampleCasesTest, TreeItemsCarryTheListIcons)
{
    open();
    // Called directly so that the tree holds the cases of every department.
    window->sampleLayout().OnAllTemplatesRadioClicked();
    // The trailing comments give each case's sex and age. The icon index is checked both as the
    // item's UserRole value and by a non-null icon.
    const struct {
        const char16_t *diagnosis;
        int icon;
    } rows[] = {
        {u"右股骨颈骨折", 2},            // 女 76
        {u"左肱骨髁上骨折", 5},          // 男 9
        {u"急性下壁ST段抬高型心肌梗死", 3}, // 男 71
        {u"右侧输卵管妊娠破裂", 0},      // 女 28
        {u"急性化脓性阑尾炎", 1},        // 男 35
    };
    const QStringList texts = treeTexts();
    for (const auto &row : rows) {
        const int i = texts.indexOf(QString::fromUtf16(row.diagnosis));
        // Stops at the first diagnosis not in the tree, since indexing with -1 would be invalid.
        ASSERT_GE(i, 0);
        EXPECT_EQ(tree()->item(i)->data(Qt::UserRole).toInt(), row.icon);
        EXPECT_FALSE(tree()->item(i)->icon().isNull());
    }
}

TEST_F(SampleCasesTest, PickShowsTheCaseWithItsTabs)
{
    open();
    action(QStringLiteral("OnMenuSampleCasesOrthopaedics"))->trigger();
    pick(QStringLiteral("左胫腓骨干闭合性骨折"));
    // Picking a case fills the shared current-patient values from its table row.
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("马永福"));
    EXPECT_EQ(values.currentPatient.inpatientNumber, 900401);
    EXPECT_EQ(values.currentPatient.attendingDoctor, QStringLiteral("郭振华"));
    EXPECT_EQ(tabCaptions(), (QStringList{QStringLiteral("住院病历"), QStringLiteral("病程记录"),
                                          QStringLiteral("手术记录"), QStringLiteral("术后病程"),
                                          QStringLiteral("术后病程2"), QStringLiteral("出院记录")}));
    EXPECT_TRUE(window->recordTabs()->TabsGetKey(1).isEmpty()) << "sample tabs carry no key";
    EXPECT_TRUE(shownText().contains(QStringLiteral("高处坠落")));
    EXPECT_EQ(window->statusBarPanel()->partText(3), QStringLiteral("郭振华"));
    EXPECT_TRUE(get<QLabel>(QStringLiteral("透明标签9"))->text().startsWith(QStringLiteral("当前患者信息：")));
    EXPECT_FALSE(leave()->isHidden());
    // With six tabs the exit sits at 600, the value SampleLeaveButtonLeft(6) returns.
    EXPECT_EQ(leave()->x(), 600);

    // A tab switch opens the case's document of that caption from 模板库.
    window->recordTabs()->setCurrentIndex(4);
    // Tab 4 is captioned 术后病程2, and its text comes from that case's file.
    EXPECT_TRUE(shownText().contains(QStringLiteral("术后第3天")));
}

TEST_F(SampleCasesTest, NumberedCopiesStopAtTheFirstGapAndTheTwentyFourHourRecordTakesTheFirstTab)
{
    // A surgical case of its own, so that exactly which files exist is known.
    ASSERT_TRUE(addSampleRow({QStringLiteral("外科"), QStringLiteral("肠梗阻"), 990001, QStringLiteral("甲"),
                              QStringLiteral("男"), 40}));
    // 手术记录3 is left out, so 手术记录4 follows a gap.
    for (const char16_t *type : {u"住院病历", u"24小时出入院记录", u"手术记录", u"手术记录2", u"手术记录4"})
        writeSample(QStringLiteral("甲"), 990001, QString::fromUtf16(type));
    open();
    action(QStringLiteral("OnMenuSampleCasesSurgical"))->trigger();
    pick(QStringLiteral("肠梗阻"));
    // With both first-tab documents present, 24小时出入院记录 takes the first tab and 住院病历 gets none;
    // 手术记录4 is dropped because 手术记录3 is missing.
    EXPECT_EQ(tabCaptions(), (QStringList{QStringLiteral("24小时出入院记录"), QStringLiteral("手术记录"),
                                          QStringLiteral("手术记录2")}));
    // The whole body equals the type, as writeSample writes it.
    EXPECT_EQ(shownText(), QStringLiteral("24小时出入院记录"));
}

TEST_F(SampleCasesTest, SevenTabsPutTheExitAt800AndItLeavesTheLayout)
{
    ASSERT_TRUE(addSampleRow({QStringLiteral("外科"), QStringLiteral("多发伤"), 990002, QStringLiteral("乙"),
                              QStringLiteral("男"), 30}));
    // Seven documents, one more than the shipped case picked in the sample-case pick test shows.
    for (const char16_t *type : {u"住院病历", u"病程记录", u"手术记录", u"术后病程", u"死亡病例讨论",
                                 u"死亡记录", u"出院证明"})
        writeSample(QStringLiteral("乙"), 990002, QString::fromUtf16(type));
    open();
    action(QStringLiteral("OnMenuSampleCasesSurgical"))->trigger();
    pick(QStringLiteral("多发伤"));
    EXPECT_EQ(window->recordTabs()->TabsGetCount(), 7);
    // Picking a shipped case moves the exit back to 600, so its position is worked out on every
    // pick.
    EXPECT_EQ(leave()->x(), 800);
    pick(QStringLiteral("右侧腹股沟斜疝"));
    EXPECT_EQ(leave()->x(), 600);
    // Picked again so that leaving happens with the seven-tab case shown.
    pick(QStringLiteral("多发伤"));

    // Leaving turns sample mode off, hides the document and tabs, shows the patient list again and
    // enables 添加 and toolbar slot 1; the current patient stays the last picked case.
    leave()->click();
    EXPECT_FALSE(window->sampleCaseMode());
    EXPECT_TRUE(leave()->isHidden());
    EXPECT_TRUE(window->documentComponent()->isHidden());
    EXPECT_TRUE(window->recordTabs()->isHidden());
    EXPECT_EQ(window->recordTabs()->TabsGetCount(), 7) << "the tabs keep their contents, hidden";
    EXPECT_FALSE(get<QWidget>(QStringLiteral("病人列表框"))->isHidden());
    EXPECT_TRUE(window->topMenu(QStringLiteral("添加"))->menuAction()->isEnabled());
    EXPECT_TRUE(window->toolbar()->slotAction(1)->isEnabled());
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("乙"));
}

TEST_F(SampleCasesTest, CaseWithoutFirstTabRecordShowsNoEarlierDocument)
{
    ASSERT_TRUE(addSampleRow({QStringLiteral("妇科"), QStringLiteral("盆腔炎"), 990003, QStringLiteral("丙"),
                              QStringLiteral("女"), 30}));
    // Only a progress note, so the first tab has no file behind it.
    writeSample(QStringLiteral("丙"), 990003, QStringLiteral("病程记录"));
    open();
    action(QStringLiteral("OnMenuSampleCasesGynaecology"))->trigger();
    // A shipped case is shown first; the ASSERT makes sure there is earlier text that must not
    // remain.
    pick(QStringLiteral("子宫多发性平滑肌瘤"));
    ASSERT_FALSE(shownText().isEmpty());
    pick(QStringLiteral("盆腔炎"));
    // The first tab keeps its 住院病历 caption although no such file exists, and it shows nothing
    // rather than the earlier case's text.
    EXPECT_EQ(tabCaptions(), (QStringList{QStringLiteral("住院病历"), QStringLiteral("病程记录")}));
    EXPECT_TRUE(shownText().isEmpty());
}

TEST_F(SampleCasesTest, DepartmentWithoutCasesListsNothing)
{
    {
        // The block ends the connection before open() uses the database.
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, mbk(), QString()), 1);
        // Removes every 妇科 row, using a bound parameter for the department.
        ASSERT_TRUE(DbExecute(connection, QStringLiteral("DELETE FROM 模板库 WHERE 科别 = ?"),
                              {QStringLiteral("妇科")}));
    }
    open();
    action(QStringLiteral("OnMenuSampleCasesGynaecology"))->trigger();
    EXPECT_EQ(count(), QStringLiteral("共有妇科模板0个"));
    EXPECT_EQ(tree()->rowCount(), 0);
    EXPECT_TRUE(leave()->isHidden());
    // A format-template item and its "退 出" lead back.
    action(QStringLiteral("OnMenuTemplateDeathRecord"))->trigger();
    // A format-template command leaves the sample layout.
    EXPECT_FALSE(window->sampleCaseMode());
    // That layout's 按钮2 returns to the patient list.
    get<QPushButton>(QStringLiteral("按钮2"))->click();
    EXPECT_FALSE(get<QWidget>(QStringLiteral("病人列表框"))->isHidden());
}

TEST_F(SampleCasesTest, CurrentTemplatesBeforeAnyDepartmentListsNothing)
{
    open();
    // Radio 5 is clicked before any department has been chosen: with an empty department the
    // caption is 当前模板 and the count leaves out the department name.
    get<QRadioButton>(QStringLiteral("单选框5"))->click();
    EXPECT_EQ(radio5(), QStringLiteral("当前模板"));
    EXPECT_EQ(count(), QStringLiteral("共有模板0个"));
    EXPECT_EQ(tree()->rowCount(), 0);
    EXPECT_TRUE(window->sampleCaseMode());
}

// Every command that stores a document is kept from the sample layout, the toolbar's included.
// The re-read of 打开病历库 and 调用模板 is for an in-hospital patient: in the sample layout the
// current patient is the case whose files the tabs open, and no in-hospital row may replace it,
// neither the one the list had selected nor one that happens to carry the case's number.
TEST_F(SampleCasesTest, OpeningADocumentInTheSampleLayoutKeepsTheCase)
{
    // An in-hospital row with the shipped case's number 900401, which must not take the case's
    // place.
    ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"), {.number = 900401, .name = QStringLiteral("甲")}));
    // A second in-hospital patient with a real record file, selected in the list before the case
    // is picked.
    ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"), {.number = 12, .name = QStringLiteral("乙")}));
    const QString other = run.file(QStringLiteral("病历库/乙12住院病历.ewd"));
    writeFromTemplate(other, QStringLiteral("男西医住院病历"));
    open();
    selectInHospital(QStringLiteral("乙"));
    action(QStringLiteral("OnMenuSampleCasesOrthopaedics"))->trigger();
    pick(QStringLiteral("左胫腓骨干闭合性骨折"));

    // Each pushed answer serves one file dialog: one for 打开病历库 and one for 超级按钮3.
    prompter.fileAnswers.push_back({true, other, 0});
    action(QStringLiteral("OnMenuOpenRecordLibrary"))->trigger();
    prompter.fileAnswers.push_back({true, other, 0});
    get<QPushButton>(QStringLiteral("超级按钮3"))->click();

    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("马永福"));
    EXPECT_EQ(values.currentPatient.inpatientNumber, 900401);
    // Row 1, column 2 of the Tab4 table in the shown document holds the case's name.
    EXPECT_EQ(CellText(shown(), QStringLiteral("Tab4"), 1, 2), QStringLiteral("马永福"));
    window->recordTabs()->setCurrentIndex(4);
    EXPECT_TRUE(shownText().contains(QStringLiteral("术后第3天")));
}

TEST_F(SampleCasesTest, NothingWritesTheLibraryFromTheSampleLayout)
{
    // Lists each file with its size and modification time, sorted so that the iteration order does
    // not matter. Database files and their -wal, -shm and -journal side files are skipped, so that
    // changes made to them while the database is read do not count.
    const auto snapshot = [this] {
        QStringList files;
        for (QDirIterator it(run.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.endsWith(QStringLiteral(".mdb")) || path.contains(QStringLiteral("-wal"))
                || path.contains(QStringLiteral("-shm")) || path.contains(QStringLiteral("-journal")))
                continue;
            const QFileInfo info(path);
            files << path + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ')
                         + QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        files.sort();
        return files;
    };
    values.userLevel = QStringLiteral("主任"); // every right, so only the layout can refuse
    open();
    action(QStringLiteral("OnMenuSampleCasesOrthopaedics"))->trigger();
    pick(QStringLiteral("腰椎间盘突出症"));
    // Makes the document modified, so that every save command would have something to store.
    window->documentComponent()->DocInsertText(QStringLiteral("改动"));
    // Taken after the edit, so only the store commands below are measured.
    const QStringList before = snapshot();

    // The slots are called directly as well as through their actions; triggering a disabled
    // QAction does nothing, so a direct call checks that the layout itself refuses.
    window->recordView().OnMenuSave();
    window->OnToolbarButton(1);
    window->recordView().OnMenuSaveFormat();
    window->recordView().OnDeleteRecordDocument();
    window->templateLayout().OnSaveFormatTemplate();
    // Every creation command from the table is tried.
    for (const CreationEntry &entry : CreationEntries())
        window->menuAction(entry.command.toString())->trigger();
    EXPECT_EQ(snapshot(), before);
    // No record file may appear in 病历库.
    EXPECT_TRUE(QDir(run.file(QStringLiteral("病历库"))).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(window->menuAction(QStringLiteral("OnMenuSave"))->isEnabled());
    EXPECT_FALSE(window->toolbar()->slotAction(1)->isEnabled());
    EXPECT_TRUE(window->sampleCaseMode());
}

TEST(SampleCaseTexts, CountTextsAndCriteria)
{
    EXPECT_EQ(SampleCaseCountText(QStringLiteral("内科"), 3), QStringLiteral("共有内科模板3个"));
    EXPECT_EQ(SampleCaseCountText(QString(), 12), QStringLiteral("共有模板12个"));
    // The criterion quotes the department in a 科别 condition; an empty department gives an empty
    // criterion.
    EXPECT_EQ(SampleCaseCriterion(QStringLiteral("骨科")), QStringLiteral("科别='骨科'"));
    EXPECT_TRUE(SampleCaseCriterion(QString()).isEmpty());
    // The exit's left position moves from 600 at six tabs to 800 at seven.
    EXPECT_EQ(SampleLeaveButtonLeft(6), 600);
    EXPECT_EQ(SampleLeaveButtonLeft(7), 800);
}

} // namespace
