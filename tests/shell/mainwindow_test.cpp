// The main window driven offscreen on a fully installed temporary run directory: creation and the
// record-type configuration, the layout, the patient list and its filters, selection with the
// editing rights, the record tabs and the record-file commands.
#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "mainwindow.h"

#include "mainwindowfixture.h"
#include "database.h"
#include "datetext.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "lunardate.h"
#include "patientlist.h"
#include "readonlydir.h"
#include "recordtabs.h"
#include "recordtypes.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "statusbar.h"
#include "testrundir.h"
#include "toolbar.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace corvalen;
using corvalen::test::ScriptedPrompter;
using corvalen::test::TestRunDir;

namespace {

// One row for the patient tables. The brace lists in the tests give only the first six fields, in
// declaration order. Bed, address and admission time keep their defaults, so every row built that
// way shows bed 1 and the default address.
struct Patient {
    int number;
    QString name;
    QString sex;
    int age;
    QString diagnosis;
    QString doctor;
    int bed = 1;
    QString address = QStringLiteral("城关镇");
    // Default admission time. AddRows replaces it for numbers 301 to 309, so only rows outside
    // that range, such as 201, 310 and 400, keep it.
    QDateTime admitted = QDateTime(QDate(2008, 3, 5), QTime(15, 20));
};

/** Admissions that run against the inpatient numbers, so that a sort by date would differ. */
QDateTime AdmittedBefore(int number)
{
    // Subtracts the number, in days, from the default admission time, so a higher number means an
    // earlier admission. For 302 this gives 302 days before 2008-03-05 15:20, which is 2007-05-08
    // 15:20, the value the selection test expects.
    return QDateTime(QDate(2008, 3, 5), QTime(15, 20)).addDays(-number);
}

// Connects to the database at dbPath with an empty password and opens the named table, returning
// false if either call does not return 1. It then writes every row inside one transaction and
// returns whether the commit succeeded.
bool AddRows(const QString &dbPath, const QString &table, const std::vector<Patient> &patients)
{
    DbConnection connection;
    if (DbConnectAccess(connection, dbPath, QString()) != 1)
        return false;
    RecordSet set;
    DbSetConnection(set, connection);
    if (DbOpenTable(set, table) != 1)
        return false;
    DbTransaction transaction(connection);
    // Each row is taken by value so its admission time can change without touching the caller's
    // vector.
    for (Patient p : patients) {
        // Only this number range gets the descending dates.
        if (p.number >= 301 && p.number <= 309)
            p.admitted = AdmittedBefore(p.number);
        // These designated initializers have to follow the declaration order of the helper's row
        // type.
        test::WritePatientRow(set, {.number = p.number,
                                    .name = p.name,
                                    .sex = p.sex,
                                    .age = p.age,
                                    .address = p.address,
                                    .diagnosis = p.diagnosis,
                                    .admitted = p.admitted,
                                    .bed = p.bed,
                                    .doctor = p.doctor});
    }
    return transaction.commit();
}

// Adds each name as a row of the user table with the doctor level, the level the editing-rights
// cases treat as an ordinary doctor. It returns false only when connecting fails.
bool AddUsers(const QString &dbPath, const QStringList &names)
{
    DbConnection connection;
    if (DbConnectAccess(connection, dbPath, QString()) != 1)
        return false;
    RecordSet set;
    DbSetConnection(set, connection);
    DbOpenTable(set, QStringLiteral("用户"));
    for (const QString &name : names) {
        DbAddNew(set);
        DbWriteText(set, QStringLiteral("用户"), name);
        DbWriteText(set, QStringLiteral("级别"), QStringLiteral("医师"));
        DbUpdate(set);
    }
    return true;
}

// Finds the configuration row whose name ConfigurationRowName gives for row, then writes its
// selected flag and its title. The function returns void because the ASSERT macros return from the
// enclosing function on failure, and such a failure ends only this helper.
void SetConfigurationRow(const QString &mbkPath, int row, bool selected, const QString &title)
{
    DbConnection connection;
    ASSERT_EQ(DbConnectAccess(connection, mbkPath, QString()), 1);
    RecordSet set;
    DbSetConnection(set, connection);
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("修改")), 1);
    // The flag and title writes below depend on this lookup returning 1.
    ASSERT_EQ(DbFind(set, Criterion::equals(QStringLiteral("名称"), ConfigurationRowName(row))), 1);
    DbWriteBool(set, QStringLiteral("选中"), selected);
    DbWriteText(set, QStringLiteral("标题"), title);
    DbUpdate(set);
}

/** A record file whose body is `text`, written through the document format. */
void WriteDocument(const QString &path, const QString &text)
{
    // Starts from an empty document and inserts text at the start of its body, so the saved body
    // holds exactly text.
    doc::EwdDocument document;
    QTextCursor(document.body()).insertText(text);
    ASSERT_TRUE(doc::saveEwdFile(path, document)) << path.toStdString();
}

// Fixture for the window tests. SetUp installs the run directory and the base's open() builds the
// window. The helpers find widgets and read back the list, the shown document and the toolbar and
// menu states.
class MainWindowTest : public test::MainWindowFixture {
protected:
    // If the installation fails, ASSERT_NO_FATAL_FAILURE ends SetUp with a fatal failure, and
    // gtest then skips the test body.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(InstallRun()); }

    // Converts a u"" literal so tests can pass captions directly.
    QRadioButton *radio(const char16_t *caption) const { return radio(QString::fromUtf16(caption)); }
    // Returns the first radio button under the window whose text equals caption. When none matches
    // it records a non-fatal failure and returns nullptr.
    QRadioButton *radio(const QString &caption) const
    {
        for (auto *r : window->findChildren<QRadioButton *>())
            if (r->text() == caption)
                return r;
        ADD_FAILURE() << "no radio";
        return nullptr;
    }
    // One "text:number" entry per model row, for example an entry ending in ":305". The text part
    // is whatever itemText gives in the current list mode, a name or a diagnosis, as the sort test
    // shows.
    QStringList listed() const
    {
        QStringList texts;
        const PatientListModel *model = window->patientListModel();
        for (int i = 0; i < model->rowCount(); ++i)
            texts << model->itemText(i) + QLatin1Char(':') + model->numberText(i);
        return texts;
    }
    void select(const QString &name) { selectListed(name); }
    // writeFor gives each file a body of the name plus the key, so this text tells which file was
    // opened.
    QString shownText() const { return window->documentComponent()->body()->toPlainText(); }
    // Slot indexes follow the hints list in the toolbar test: 0 is open, 1 save, 3 cut, 31 list by
    // name, 32 list by diagnosis and 34 exit.
    bool slotEnabled(int slot) const { return window->toolbar()->slotAction(slot)->isEnabled(); }
    // Looks up a menu action by its handler name. A missing action records a failure and still
    // returns nullptr.
    QAction *action(const char16_t *name) const
    {
        QAction *a = window->menuAction(QString::fromUtf16(name));
        EXPECT_NE(a, nullptr);
        return a;
    }
};

// ---------------------------------------------------------------------------------------------
// Creation, menus, toolbar, status bar

TEST_F(MainWindowTest, CreationSetsTitleStatusBarAndHidesTheDocumentArea)
{
    // Creation makes no prompter call, as the last check shows. The doctor name in the status bar
    // and in the combo comes from the fixture's current user.
    MainWindow &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("仁和医院Corvalen"));
    const StatusBar *bar = w.statusBarPanel();
    // Parts 0 to 7 alternate a caption and its value. Part 3, the value after the doctor caption,
    // is checked in the selection test, where it shows the chosen patient's doctor.
    EXPECT_EQ(bar->partText(0), QStringLiteral("当前用户："));
    EXPECT_EQ(bar->partText(1), QStringLiteral("张医生"));
    EXPECT_EQ(bar->partText(2), QStringLiteral("主管医生:"));
    EXPECT_EQ(bar->partText(4), QStringLiteral("当前时间："));
    // Only the prefix is compared, a space followed by today's date text, so the check does not
    // depend on the moment it runs.
    EXPECT_TRUE(bar->partText(5).startsWith(QStringLiteral(" ")
                                            + DateText(QDate::currentDate())));
    EXPECT_EQ(bar->partText(6), QStringLiteral("农历日期："));
    EXPECT_EQ(bar->partText(7), LunarDateText(LunarDateFor(QDate::currentDate())));
    // These widgets belong to an open record and start hidden. The selection test later expects
    // several of them to be visible.
    for (const char16_t *name : {u"分组框1", u"按钮4", u"超级按钮1", u"超级按钮2", u"超级按钮3",
                                 u"办公组件1", u"组合框2", u"组合框3", u"高级选择夹1",
                                 u"按钮1", u"按钮2", u"透明标签4"})
        EXPECT_TRUE(get<QWidget>(QString::fromUtf16(name))->isHidden()) << QString::fromUtf16(name).toStdString();
    // The list side is visible from the start.
    for (const char16_t *name : {u"病人列表框", u"编辑框2", u"选择框1", u"组合框1", u"透明标签1"})
        EXPECT_FALSE(get<QWidget>(QString::fromUtf16(name))->isHidden());
    EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框2"))->currentText(), QStringLiteral("显示比例"));
    EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框1"))->currentText(), QStringLiteral("张医生"));
    EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框3"))->currentText(), QStringLiteral("常用药物"));
    EXPECT_EQ(get<QCheckBox>(QStringLiteral("选择框1"))->text(), QStringLiteral("全科   主管："));
    // Before any patient is chosen there is a single admission-record tab.
    EXPECT_EQ(w.recordTabs()->TabsGetCount(), 1);
    EXPECT_EQ(w.recordTabs()->TabsGetCaption(0), QStringLiteral("住院病历"));
    const QTimer *clock = w.findChild<QTimer *>(QStringLiteral("时钟1"));
    ASSERT_NE(clock, nullptr);
    // A clock that ticks every 1000 ms and is already running after creation.
    EXPECT_EQ(clock->interval(), 1000);
    EXPECT_TRUE(clock->isActive());
    EXPECT_NE(w.pageLayoutObject(), nullptr);
    EXPECT_NE(w.documentObject(), nullptr);
    EXPECT_NE(w.toolsObject(), nullptr);
    EXPECT_EQ(prompter.calls.size(), 0);
}

TEST_F(MainWindowTest, MenuBarHoldsEveryMenuInOrder)
{
    MainWindow &w = open();
    QStringList tops;
    for (QAction *a : w.menuBar()->actions())
        tops << a->text();
    EXPECT_EQ(tops, QStringList({"文件", "病历", "添加", "编辑", "插入", "表格", "格式", "工具", "资料",
                                 "示例病例", "格式模板", "维护", "帮助"}));
    // Separators become "-" so the expected lists show where each group ends.
    const auto items = [&](const QString &menu) {
        QStringList texts;
        for (QAction *a : w.topMenu(menu)->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    };
    EXPECT_EQ(items("文件"), QStringList({"打开", "打开病历库", "-", "保存", "另存为", "保存格式",
                                         "页面设置", "-", "打印设置", "打印", "打印预览", "退出"}));
    EXPECT_EQ(items("病历"), QStringList({"登记", "修改", "-", "待结", "出科", "返院", "-", "排序", "-",
                                         "删除", "水印", "-", "查询"}));
    // The add menu holds 21 items, with two entries each for the discharge record and the front
    // page. The template menu lists each of those once and holds 19. The configuration test shows
    // the two discharge entries are shown or hidden separately.
    EXPECT_EQ(items("添加"),
              QStringList({"住院病历", "首次病程", "手术记录", "术后病程", "急危重病例讨论", "死亡病例讨论",
                           "死亡记录", "出院记录", "出院记录", "24小时入出院记录", "首页", "首页",
                           "出院证明", "JOA评分表", "痹病评分表", "面瘫评分表", "机动1", "机动2", "机动3",
                           "机动4", "机动5"}));
    EXPECT_EQ(items("格式模板"),
              QStringList({"住院病历", "首次病程", "手术记录", "术后病程", "急危重症病例讨论",
                           "死亡病例讨论", "死亡记录", "出院记录", "24小时入出院记录", "首页", "出院证明",
                           "JOA评分表", "痹病评分表", "面瘫评分表", "机动1", "机动2", "机动3", "机动4",
                           "机动5"}));
    EXPECT_EQ(items("维护"), QStringList({"疾病名称", "医院名称", "常用模版", "用户密码"}));
    EXPECT_EQ(items("帮助"), QStringList({"关于", "更新"}));
}

TEST_F(MainWindowTest, ToolbarHas35SlotsWithHintsAndStateFlags)
{
    MainWindow &w = open();
    Toolbar *bar = w.toolbar();
    // kSlotCount is 35: one action per slot, separators included.
    EXPECT_EQ(bar->actions().size(), Toolbar::kSlotCount);
    // An empty hint marks a separator slot. The position of each entry is the slot number the
    // other tests use.
    const QStringList hints = {"打开", "保存", "", "剪切", "复制", "粘贴", "", "返回", "撤销", "",
                               "字体", "加粗", "段落", "", "左对齐", "居中", "右对齐", "均对齐", "",
                               "打印", "预览", "", "查找", "画笔", "", "上标", "下标", "正常", "宋体", "",
                               "日期排序", "按姓名列表", "按诊断列表", "", "退出"};
    for (int slot = 0; slot < Toolbar::kSlotCount; ++slot) {
        EXPECT_EQ(bar->slotAction(slot)->isSeparator(), hints[slot].isEmpty()) << slot;
        if (!hints[slot].isEmpty()) {
            EXPECT_EQ(bar->slotAction(slot)->toolTip(), hints[slot]) << slot;
            // These buttons show only a picture, so the hint is also checked as the accessible
            // name below.
            EXPECT_FALSE(bar->slotAction(slot)->icon().isNull()) << slot;
            // What a screen reader says for the picture-only button.
            QWidget *button = bar->widgetForAction(bar->slotAction(slot));
            ASSERT_NE(button, nullptr) << slot;
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(reader, nullptr) << slot;
            EXPECT_EQ(reader->text(QAccessible::Name), hints[slot]) << slot;
        }
    }
    // Pressed and Disabled are independent flags on slot 11. Pressed shows as checked and Disabled
    // as not enabled, and removing one leaves the other in place. With both removed the state
    // reads 0.
    bar->ToolbarAddState(11, Toolbar::Pressed);
    bar->ToolbarAddState(11, Toolbar::Disabled);
    EXPECT_TRUE(bar->slotAction(11)->isChecked());
    EXPECT_FALSE(bar->slotAction(11)->isEnabled());
    bar->ToolbarRemoveState(11, Toolbar::Disabled);
    EXPECT_TRUE(bar->slotAction(11)->isEnabled());
    EXPECT_TRUE(bar->slotAction(11)->isChecked());
    bar->ToolbarRemoveState(11, Toolbar::Pressed);
    EXPECT_FALSE(bar->slotAction(11)->isChecked());
    EXPECT_EQ(bar->ToolbarState(11), 0);
}

TEST_F(MainWindowTest, ExitFromTheToolbarClosesTheWindow)
{
    MainWindow &w = open();
    w.show();
    // Slot 33 has an empty hint and is a separator, so the handler ignores it. Slot 34 is the exit
    // button.
    w.OnToolbarButton(33); // a separator does nothing
    EXPECT_TRUE(w.isVisible());
    w.toolbar()->slotAction(34)->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST(LunarDateText, JoinsThePartsAndTheWeekdayCharacter)
{
    // Weekdays 7 and 1 give the two expected weekday characters, while 0 gives none. With the day
    // note cleared, the two double-space separators meet as four spaces.
    LunarDate date{QStringLiteral("戊子"), QStringLiteral("鼠"), QStringLiteral("正月"),
                   QStringLiteral("廿八"), QStringLiteral("惊蛰"), 7, true};
    EXPECT_EQ(LunarDateText(date), QStringLiteral("戊子年（鼠）正月廿八  惊蛰  星期日"));
    date.weekday = 1;
    EXPECT_EQ(LunarDateText(date), QStringLiteral("戊子年（鼠）正月廿八  惊蛰  星期一"));
    date.weekday = 0;
    date.dayNote.clear();
    EXPECT_EQ(LunarDateText(date), QStringLiteral("戊子年（鼠）正月廿八    星期"));
}

// The configuration rows as a new installation stores them, then changed rows.
TEST_F(MainWindowTest, RecordTypeConfigurationShowsHidesAndRenamesItems)
{
    {
        // The first window reads the configuration as installed. The block ends before the rows
        // change, so this reference is not used again.
        MainWindow &w = open();
        // Row 1 (Western) true, row 6 false: the admission item is hidden; row 9 false, row 10 true.
        EXPECT_FALSE(action(u"OnMenuAddAdmissionRecord")->isVisible());
        EXPECT_TRUE(action(u"OnMenuAddDischargeRecordTable")->isVisible());
        EXPECT_FALSE(action(u"OnMenuAddDischargeRecordDocument")->isVisible());
        EXPECT_FALSE(action(u"OnMenuAddCustomRecord3")->isVisible());
        EXPECT_EQ(action(u"OnMenuAddCustomRecord3")->text(), QStringLiteral("机动3"));
        EXPECT_EQ(w.addItemCaption(18), QStringLiteral("机动3"));
    }
    // Changes four rows in the user database and opens a new window that reads them again. Row 6
    // now shows the admission item, and row 15's title renames both the add and the template items
    // of the JOA sheet. With row 20 selected the third custom item appears, and its empty title
    // keeps the default caption.
    SetConfigurationRow(mbk(), 1, false, QString());
    SetConfigurationRow(mbk(), 6, true, QString());
    SetConfigurationRow(mbk(), 15, true, QStringLiteral("腰椎JOA"));
    SetConfigurationRow(mbk(), 20, true, QString());
    open();
    EXPECT_TRUE(action(u"OnMenuAddAdmissionRecord")->isVisible());
    EXPECT_TRUE(action(u"OnMenuAddJoaScoreSheet")->isVisible());
    EXPECT_EQ(action(u"OnMenuAddJoaScoreSheet")->text(), QStringLiteral("腰椎JOA"));
    EXPECT_EQ(action(u"OnMenuTemplateJoaScoreSheet")->text(), QStringLiteral("腰椎JOA"));
    EXPECT_TRUE(action(u"OnMenuAddCustomRecord3")->isVisible());
    EXPECT_EQ(action(u"OnMenuAddCustomRecord3")->text(), QStringLiteral("机动3"));
    EXPECT_EQ(action(u"OnMenuTemplateCustomRecord3")->text(), QStringLiteral("机动3"));
}

TEST_F(MainWindowTest, MissingUsersDatabaseLeavesDesignItemsExceptTheAdmissionItem)
{
    // Without the user database file, the admission item stays hidden while the other add items
    // are shown. The doctor combo has no entries, yet its text still shows the current user.
    QFile::remove(mbk());
    open();
    EXPECT_FALSE(action(u"OnMenuAddAdmissionRecord")->isVisible());
    EXPECT_TRUE(action(u"OnMenuAddDischargeRecordDocument")->isVisible());
    EXPECT_TRUE(action(u"OnMenuAddCustomRecord5")->isVisible());
    EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框1"))->count(), 0);
    EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框1"))->currentText(), QStringLiteral("张医生"));
}

TEST_F(MainWindowTest, LayoutFollowsTheWindowSizeAndIsRepeatable)
{
    // Each size is applied twice, and the first size returns after a larger one. The layout must
    // therefore depend only on the current size and give the same geometry on every pass.
    MainWindow &w = open();
    w.show();
    for (const QSize size : {QSize(1035, 758), QSize(1280, 900), QSize(1035, 758)}) {
        for (int again = 0; again < 2; ++again) {
            w.resize(size);
            w.OnMainWindowResized();
            const int W = w.width();
            const int CH = w.centralWidget()->height();
            // The client height plus 55 stands for the form's full window height, which the status
            // bar formula starts from.
            const int WH = CH + 55; // the form's window height over its client area
            const int S = get<QWidget>(QStringLiteral("分隔条1"))->x();
            // Height left for the side and document areas once the 20-pixel status bar and the
            // 28-pixel toolbar are taken off. With a client height of 700, H is 652, the list is
            // 412 high and the status bar sits at y 680 with its bottom row at 699.
            const int H = CH - 20 - 28;
            // The form's 176 pixels, or more where the panel's texts need it in this face.
            EXPECT_GE(S, 176);
            // The list ends at the splitter; the information box below it grows upwards when
            // the patient's text needs more than the form's height.
            EXPECT_EQ(get<QWidget>(QStringLiteral("病人列表框"))->geometry(),
                      QRect(0, 96, S, H - 240));
            EXPECT_EQ(get<QWidget>(QStringLiteral("办公组件1"))->geometry(),
                      QRect(S + 6, 66, W - S - 14, H - 46));
            // The splitter starts just below the toolbar row, at 24, and runs H + 3 pixels down.
            EXPECT_EQ(get<QWidget>(QStringLiteral("分隔条1"))->geometry(), QRect(S, 24, 6, H + 3));
            EXPECT_EQ(w.statusBarPanel()->geometry(), QRect(0, WH - 75, W - 10, 20));
            EXPECT_EQ(w.statusBarPanel()->geometry().bottom(), CH - 1); // at the foot of the client
            // Part 5 takes the width left after 750 fixed pixels, which is 285 when the window is
            // 1035 wide.
            EXPECT_EQ(w.statusBarPanel()->partWidth(5), W - 750);
            EXPECT_EQ(w.toolbar()->geometry(), QRect(0, 0, W - 2, 28));
            // The information box fills the last 167 pixels of the side area, from H - 140 down to
            // H + 27.
            EXPECT_EQ(get<QWidget>(QStringLiteral("编辑框2"))->geometry(), QRect(2, H - 140, S - 2, 167));
            // The tab row ends where the document area begins.
            EXPECT_EQ(w.recordTabs()->geometry(), QRect(S + 8, 30, W - S - 14, 36));
            // The super buttons keep the formulas' right edges (W - 80 + 40 and so on) and gaps;
            // a caption wider than the form's button widens it to the left.
            const QRect del = get<QWidget>(QStringLiteral("超级按钮1"))->geometry();
            const QRect save = get<QWidget>(QStringLiteral("超级按钮2"))->geometry();
            const QRect load = get<QWidget>(QStringLiteral("超级按钮3"))->geometry();
            // The right edges chain from the window edge. Delete ends 40 pixels in, save ends 14
            // pixels left of delete, and load ends 2 pixels left of save. A widened button
            // therefore moves every button to its left.
            EXPECT_EQ(del.right() + 1, W - 40);
            EXPECT_EQ(save.right() + 1, del.x() - 14);
            EXPECT_EQ(load.right() + 1, save.x() - 2);
            EXPECT_GE(del.width(), 40);
            EXPECT_GE(save.width(), 72);
            EXPECT_GE(load.width(), 64);
            // These heights and positions follow the client height alone.
            EXPECT_EQ(get<QWidget>(QStringLiteral("分组框1"))->height(), CH - 46);
            EXPECT_EQ(get<QWidget>(QStringLiteral("树型框1"))->height(), CH - 290);
            EXPECT_EQ(get<QWidget>(QStringLiteral("透明标签9"))->y(), CH - 200);
        }
    }
}

TEST_F(MainWindowTest, HospitalNameIsAskedStoredAndShownInTheTitle)
{
    // The answer is queued before the call. Accepting a name makes two prompter calls, the input
    // and the success message, and the title becomes the name followed by the fixed suffix.
    MainWindow &w = open();
    prompter.inputAnswers.push_back({true, QStringLiteral("第一人民医院")});
    w.OnMenuHospitalName();
    ASSERT_EQ(prompter.calls.size(), 2);
    EXPECT_EQ(prompter.calls[0].title, QStringLiteral("欢迎使用"));
    EXPECT_EQ(prompter.calls[0].text, QStringLiteral("请输入你所在医院名称！"));
    EXPECT_EQ(prompter.calls[1].text, QStringLiteral("填写成功"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("第一人民医院Corvalen"));
    prompter.clear();

    // A cancelled input still opens with the stored name as its initial text. It shows no message
    // and leaves the title alone.
    prompter.inputAnswers.push_back({false, QStringLiteral("取消的名字")});
    w.OnMenuHospitalName();
    EXPECT_EQ(prompter.calls[0].initial, QStringLiteral("第一人民医院")); // read back from 备份
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("第一人民医院Corvalen"));

    // Accepting an empty name stores it empty and leaves only the suffix as the title.
    prompter.inputAnswers.push_back({true, QString()});
    w.OnMenuHospitalName();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvalen"));
    DbConnection c;
    RecordSet set;
    ASSERT_EQ(DbConnectAccess(c, library(), QString()), 1);
    DbSetConnection(set, c);
    DbOpenTable(set, QStringLiteral("备份"));
    // Preset so that a read which writes nothing would still fail the check; the stored field has
    // to come back empty.
    QString stored = QStringLiteral("unchanged");
    DbReadText(set, QStringLiteral("医院名称"), stored);
    EXPECT_EQ(stored, QString());
}

// ---------------------------------------------------------------------------------------------
// Patient list

class PatientListTest : public MainWindowTest {
protected:
    // Inserts ten in-hospital rows, one discharged row and two users. Row 306 belongs to a second
    // doctor whose name holds an apostrophe, and row 310's doctor text carries a trailing space.
    // The sexes and the ages 10, 11, 69 and 70 vary so the icon indexes can be checked.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(AddRows(library(), QStringLiteral("在院病人"),
                            {{305, QStringLiteral("王芳"), QStringLiteral("女"), 10, QStringLiteral("骨折"),
                              QStringLiteral("张医生")},
                             {301, QStringLiteral("李娜"), QStringLiteral("女"), 11, QStringLiteral("肺炎"),
                              QStringLiteral("张医生")},
                             {309, QStringLiteral("赵敏"), QStringLiteral("女"), 69, QStringLiteral("胃炎"),
                              QStringLiteral("张医生")},
                             {303, QStringLiteral("孙丽"), QStringLiteral("女"), 70, QStringLiteral("痹病"),
                              QStringLiteral("张医生")},
                             {302, QStringLiteral("周强"), QStringLiteral("男"), 10, QStringLiteral("哮喘"),
                              QStringLiteral("张医生")},
                             {308, QStringLiteral("吴刚"), QString(), 11, QStringLiteral("颈椎病"),
                              QStringLiteral("张医生")},
                             {304, QStringLiteral("郑伟"), QStringLiteral("其他"), 69, QStringLiteral("腰痛"),
                              QStringLiteral("张医生")},
                             {307, QStringLiteral("冯军"), QStringLiteral("男"), 70, QStringLiteral("中风"),
                              QStringLiteral("张医生")},
                             {306, QStringLiteral("陈静"), QStringLiteral("女"), 40, QStringLiteral("面瘫"),
                              QStringLiteral("O'Neil")},
                             {310, QStringLiteral("褚明"), QStringLiteral("男"), 50, QStringLiteral("头痛"),
                              QStringLiteral("张医生 ")}}));
        ASSERT_TRUE(AddRows(library(), QStringLiteral("出院病人"),
                            {{201, QStringLiteral("卫东"), QStringLiteral("男"), 30, QStringLiteral("阑尾炎"),
                              QStringLiteral("张医生")}}));
        // Both doctors become users, so the doctor combo lists both of them.
        ASSERT_TRUE(AddUsers(mbk(), {QStringLiteral("张医生"), QStringLiteral("O'Neil")}));
    }
};

TEST_F(PatientListTest, InHospitalListShowsTheDoctorsPatientsWithIconsAndCount)
{
    MainWindow &w = open();
    // Rows come out in insertion order without 306 and 310. One has another doctor, and the
    // other's doctor text differs by its trailing space.
    radio(u"在院")->click();
    EXPECT_EQ(listed(), QStringList({"王芳:305", "李娜:301", "赵敏:309", "孙丽:303", "周强:302",
                                     "吴刚:308", "郑伟:304", "冯军:307"}));
    std::vector<int> icons;
    for (int i = 0; i < w.patientListModel()->rowCount(); ++i)
        icons.push_back(w.patientListModel()->iconIndex(i));
    // Read against the setup rows: the female rows aged 10, 11, 69 and 70 give 4, 0, 0 and 2. The
    // male rows aged 10 and 70 give 5 and 3, and the rows with an empty or other sex give 1.
    EXPECT_EQ(icons, (std::vector<int>{4, 0, 0, 2, 5, 1, 1, 3}));
    EXPECT_FALSE(w.patientListModel()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(get<QLabel>(QStringLiteral("透明标签2"))->text(), QStringLiteral("在院患者8人"));
    EXPECT_FALSE(get<QLabel>(QStringLiteral("透明标签2"))->isHidden());
    // The in-hospital view leaves the document component editable.
    EXPECT_EQ(w.documentComponent()->editable(), 1);
}

TEST_F(PatientListTest, DoctorComboListsUsersAfterTheFirstRowAndFiltersWithQuotes)
{
    // The first entry is the current user and the second is the other user.
    MainWindow &w = open();
    QComboBox *combo = get<QComboBox>(QStringLiteral("组合框1"));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("张医生"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("O'Neil"));
    radio(u"在院")->click();
    // activated is emitted by hand because setCurrentIndex does not emit it. Choosing a doctor
    // empties the list, unchecks the radio and hides the count label until a list is asked for
    // again.
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    EXPECT_EQ(w.patientListModel()->rowCount(), 0);
    EXPECT_FALSE(radio(u"在院")->isChecked());
    EXPECT_TRUE(get<QLabel>(QStringLiteral("透明标签2"))->isHidden());
    // Listing again filters by the name with the apostrophe and finds exactly its one patient, so
    // the quote does not break the filter.
    radio(u"在院")->click();
    EXPECT_EQ(listed(), QStringList({"陈静:306"}));
    EXPECT_EQ(get<QLabel>(QStringLiteral("透明标签2"))->text(), QStringLiteral("在院患者1人"));
}

TEST_F(PatientListTest, WholeDepartmentListsEveryRowAndUncheckingChoosesNoDoctor)
{
    MainWindow &w = open();
    QCheckBox *all = get<QCheckBox>(QStringLiteral("选择框1"));
    // Checking whole department disables the doctor combo and lists all ten rows, 306 and 310
    // included.
    all->click();
    EXPECT_FALSE(get<QComboBox>(QStringLiteral("组合框1"))->isEnabled());
    radio(u"在院")->click();
    EXPECT_EQ(w.patientListModel()->rowCount(), 10);
    EXPECT_EQ(get<QLabel>(QStringLiteral("透明标签2"))->text(), QStringLiteral("在院患者10人"));
    // Unchecking re-enables the combo, empties the list and unchecks the radio. The next listing
    // has no doctor to match and counts 0.
    all->click();
    EXPECT_TRUE(get<QComboBox>(QStringLiteral("组合框1"))->isEnabled());
    EXPECT_EQ(w.patientListModel()->rowCount(), 0);
    EXPECT_FALSE(radio(u"在院")->isChecked());
    radio(u"在院")->click(); // no doctor chosen: only rows with an empty doctor, none here
    EXPECT_EQ(get<QLabel>(QStringLiteral("透明标签2"))->text(), QStringLiteral("在院患者0人"));
}

// Sorting and switching the list text keep the open patient: the tabs, the document and the
// current patient survive while the list selection is cleared.
TEST_F(PatientListTest, SortsAndListVariantsKeepTheOpenCase)
{
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("李娜"));
    const QString shownPatient = values.currentPatient.patientName;
    // Sorting by number gives 301 to 309 in ascending order, the reverse of the admission dates
    // AdmittedBefore assigned.
    w.patientList().OnMenuSortByInpatientNumber();
    EXPECT_EQ(listed(), QStringList({"李娜:301", "周强:302", "孙丽:303", "郑伟:304", "王芳:305",
                                     "冯军:307", "吴刚:308", "赵敏:309"}));
    EXPECT_FALSE(get<QTreeView>(QStringLiteral("病人列表框"))->currentIndex().isValid());
    EXPECT_FALSE(w.recordTabs()->isHidden());
    EXPECT_FALSE(w.documentComponent()->isHidden());
    EXPECT_EQ(values.currentPatient.patientName, shownPatient);
    w.patientList().OnMenuSortByAge();
    // Ages run from 10 to 70 after the age sort.
    EXPECT_EQ(w.patientListModel()->rows().front().age, 10);
    EXPECT_EQ(w.patientListModel()->rows().back().age, 70);
    // Slot 32 lists by diagnosis. The item text becomes the diagnosis while the number column
    // still shows the inpatient number.
    w.OnToolbarButton(32);
    EXPECT_EQ(w.patientListModel()->itemText(0), QStringLiteral("骨折"));
    EXPECT_EQ(w.patientListModel()->numberText(0), QStringLiteral("305"));
    // Selecting in the diagnosis view still sets the current patient's number.
    select(QStringLiteral("赵敏"));
    EXPECT_EQ(values.currentPatient.inpatientNumber, 309);
    // Slot 31 switches back to names, and the count label still reads 8.
    w.OnToolbarButton(31);
    EXPECT_EQ(w.patientListModel()->itemText(0), QStringLiteral("王芳"));
    EXPECT_EQ(get<QLabel>(QStringLiteral("透明标签2"))->text(), QStringLiteral("在院患者8人"));
}

TEST_F(PatientListTest, DischargedViewIsReadOnlyUntilInHospitalIsShown)
{
    MainWindow &w = open();
    // The discharged list shows only the one discharged row. It switches off every editing slot
    // while the other slots stay enabled, disables the add menu and sets the component to editable
    // 0.
    radio(u"出院")->click();
    EXPECT_EQ(listed(), QStringList({"卫东:201"}));
    EXPECT_EQ(get<QLabel>(QStringLiteral("透明标签2"))->text(), QStringLiteral("出院患者1人"));
    const std::set<int> editing(EditingSlots.begin(), EditingSlots.end());
    for (int slot = 0; slot < Toolbar::kSlotCount; ++slot)
        if (!Toolbar::IsSeparator(slot))
            EXPECT_EQ(slotEnabled(slot), !editing.count(slot)) << slot;
    EXPECT_FALSE(w.topMenu(QStringLiteral("添加"))->menuAction()->isEnabled());
    EXPECT_EQ(w.documentComponent()->editable(), 0);
    select(QStringLiteral("卫东"));
    // Selecting a discharged patient leaves the document not editable.
    EXPECT_FALSE(w.documentEditable());

    // Showing the in-hospital list again turns every non-separator slot and the add menu back on.
    // The document component is hidden after the switch.
    radio(u"在院")->click();
    for (int slot = 0; slot < Toolbar::kSlotCount; ++slot)
        if (!Toolbar::IsSeparator(slot))
            EXPECT_TRUE(slotEnabled(slot)) << slot;
    EXPECT_TRUE(w.topMenu(QStringLiteral("添加"))->menuAction()->isEnabled());
    EXPECT_EQ(w.documentComponent()->editable(), 1);
    EXPECT_TRUE(w.documentComponent()->isHidden());
}

TEST_F(PatientListTest, SelectionFillsTheCurrentPatientAndTheInformationBox)
{
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("周强"));
    // Row 302 was admitted 302 days before the default time, on 2007-05-08 at 15:20, which also
    // gives the date text.
    const PatientInfo &p = values.currentPatient;
    EXPECT_EQ(p.patientName, QStringLiteral("周强"));
    EXPECT_EQ(p.inpatientNumber, 302);
    EXPECT_EQ(p.patientAge, 10);
    EXPECT_EQ(p.admissionDateTime, QDateTime(QDate(2007, 5, 8), QTime(15, 20)));
    EXPECT_EQ(p.admissionDateText, QStringLiteral("2007年5月8日"));
    ASSERT_TRUE(w.recordView().shownPatient().has_value());
    EXPECT_EQ(w.recordView().shownPatient()->name, QStringLiteral("周强"));
    EXPECT_EQ(w.recordView().shownPatient()->number, 302);
    EXPECT_EQ(w.statusBarPanel()->partText(3), QStringLiteral("张医生"));
    // The information box puts each field on its own line. Bed and address come from the Patient
    // defaults.
    EXPECT_EQ(get<QPlainTextEdit>(QStringLiteral("编辑框2"))->toPlainText(),
              QStringLiteral("当前患者信息：\n\n【姓  名】周强\n【性  别】男\n【年  龄】10 岁\n【住院号】302\n"
                             "【床  号】1床\n【入院日期】2007年5月8日\n【诊断】哮喘\n【住址】城关镇"));
    for (const char16_t *name : {u"办公组件1", u"组合框2", u"组合框3", u"超级按钮1", u"超级按钮2",
                                 u"超级按钮3", u"高级选择夹1"})
        EXPECT_FALSE(get<QWidget>(QString::fromUtf16(name))->isHidden());
    EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框3"))->currentText(), QStringLiteral("常用药物"));
    EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框2"))->currentText(), QStringLiteral("显示比例"));
    // The zoom is set to 75 and the tab-change handler is called directly. After that the zoom
    // combo shows "75".
    w.documentComponent()->DocSetZoom(75);
    w.recordView().OnRecordTabChanged();
    EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框2"))->currentText(), QStringLiteral("75"));
}

// The editing rights for each level and doctor, applied to the toolbar and the menus.
struct RightsCase {
    // The user level given to values before the window opens.
    const char *level;
    const char *patient;      // selected patient
    const char *state;        // radio clicked before
    bool allowed;             // what the controls show afterwards
};

// The two levels that keep the list-command menu items available even when editing is refused.
bool IsSeniorLevelText(const char *level)
{
    const QString text = QString::fromUtf8(level);
    return text == QStringLiteral("主任") || text == QStringLiteral("超级管理员");
}

// gtest uses this overload to print a failing parameter as level/patient/state.
void PrintTo(const RightsCase &c, std::ostream *os)
{
    *os << c.level << "/" << c.patient << "/" << c.state;
}

class EditingRightsTest : public PatientListTest, public ::testing::WithParamInterface<RightsCase> {};

// The level goes into values before open(), so the window starts with it. Whole department is
// checked so that rows 306 and 310 can be selected.
TEST_P(EditingRightsTest, AppliesTheColumnOfTheRule)
{
    const RightsCase c = GetParam();
    values.userLevel = QString::fromUtf8(c.level);
    MainWindow &w = open();
    get<QCheckBox>(QStringLiteral("选择框1"))->click(); // whole department: colleagues' patients listed
    radio(QString::fromUtf8(c.state))->click();
    select(QString::fromUtf8(c.patient));
    EXPECT_EQ(w.recordView().mayChangeRecord(), c.allowed);
    // Every editing slot follows the allowed flag.
    for (int slot : EditingSlots)
        EXPECT_EQ(slotEnabled(slot), c.allowed) << slot;
    // A senior user keeps what the list command set: the discharged list only switched the
    // editing buttons and "添加", so the other items stay available to him.
    const bool senior = IsSeniorLevelText(c.level);
    // Items tied to the list command stay for a senior user. The add menu follows only the allowed
    // flag, copy stays visible, and slot 0 stays enabled in every case.
    const bool items = c.allowed || senior;
    EXPECT_EQ(action(u"OnMenuEditPatient")->isVisible(), items);
    EXPECT_EQ(action(u"OnMenuMoveToPending")->isEnabled(), items);
    EXPECT_EQ(action(u"OnMenuReturnPatient")->isEnabled(), items);
    EXPECT_EQ(action(u"OnMenuDeletePatient")->isVisible(), items);
    EXPECT_EQ(w.topMenu(QStringLiteral("添加"))->menuAction()->isEnabled(), c.allowed);
    EXPECT_EQ(action(u"OnMenuReplace")->isEnabled(), items);
    EXPECT_EQ(action(u"OnMenuCut")->isVisible(), items);
    EXPECT_TRUE(action(u"OnMenuCopy")->isVisible());
    EXPECT_EQ(w.topMenu(QStringLiteral("插入"))->menuAction()->isVisible(), items);
    EXPECT_TRUE(slotEnabled(0));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, EditingRightsTest,
    ::testing::Values(RightsCase{"医师", "王芳", "在院", true},       // own patient
                      RightsCase{"医师", "陈静", "在院", false},      // a colleague's
                      RightsCase{"医师", "褚明", "在院", false},      // "张医生 " is another doctor
                      RightsCase{"进修", "陈静", "在院", false},      // unknown level counts as 医师
                      RightsCase{"医师", "卫东", "出院", false},      // own, but discharged
                      RightsCase{"主任", "陈静", "在院", true},
                      RightsCase{"超级管理员", "陈静", "在院", true},
                      RightsCase{"主任", "卫东", "出院", false}));    // keeps the read-only view

// Moving from a refused patient to an allowed one turns the controls back on: cut (slot 3) and the
// format menu return.
TEST_F(PatientListTest, ColleaguesPatientThenOwnRestoresTheAllowedColumn)
{
    MainWindow &w = open();
    get<QCheckBox>(QStringLiteral("选择框1"))->click();
    radio(u"在院")->click();
    select(QStringLiteral("陈静"));
    EXPECT_FALSE(slotEnabled(3));
    EXPECT_FALSE(w.topMenu(QStringLiteral("格式"))->menuAction()->isVisible());
    select(QStringLiteral("王芳"));
    EXPECT_TRUE(slotEnabled(3));
    EXPECT_TRUE(w.topMenu(QStringLiteral("格式"))->menuAction()->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Record tabs and files

class RecordTabsTest : public PatientListTest {
protected:
    // Writes one record file per key, with the name followed by the key as its body. shownText
    // then names the file that was opened.
    void writeFor(const QString &name, int number, const QStringList &keys)
    {
        for (const QString &key : keys)
            WriteDocument(record(name, number, key), name + key);
    }
};

TEST_F(RecordTabsTest, EveryTypeAndNumberedCopiesInTheirOrder)
{
    // Copies 5 and 3 lie beyond a gap, since copies 4 and 2 are missing. The discussion copy 2
    // exists without its base file.
    writeFor(QStringLiteral("王芳"), 305,
             {"住院病历", "24小时出入院记录", "病程记录", "手术记录", "术后病程", "手术记录2", "手术记录3",
              "手术记录5", "术后病程3", "急危重病例讨论2", "死亡病例讨论", "死亡记录", "出院记录",
              "JOA评分表", "面瘫评分表", "痹病评分表", "首页", "出院证明", "机动1", "机动2", "机动3", "机动4",
              "机动5"});
    SetConfigurationRow(mbk(), 15, true, QStringLiteral("腰椎JOA"));
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("王芳"));
    // The admission record file exists, yet it gets no tab beside the 24-hour record. Copies
    // follow the base types, copies 5 and 3 are left out, and the JOA sheet shows under its
    // configured title.
    EXPECT_EQ(tabCaptions(),
              QStringList({"24小时出入院记录", "病程记录", "手术记录", "术后病程", "手术记录2", "手术记录3",
                           "急危重病例讨论2", "死亡病例讨论", "死亡记录", "出院记录", "腰椎JOA", "面瘫评分表",
                           "痹病评分表", "首页", "出院证明", "机动1", "机动2", "机动3", "机动4", "机动5"}));
    // The renamed tab keeps its key, and that key names the file.
    EXPECT_EQ(w.recordTabs()->TabsGetKey(10), QStringLiteral("JOA评分表"));
    EXPECT_EQ(w.recordTabs()->currentIndex(), 0);
    EXPECT_EQ(shownText(), QStringLiteral("王芳24小时出入院记录"));
    // Seven tabs and more move the combos up beside the tab row.
    EXPECT_EQ(get<QWidget>(QStringLiteral("组合框2"))->y(), 4);
    EXPECT_EQ(get<QWidget>(QStringLiteral("组合框3"))->y(), 4);

    // Opening tab 10 loads the file named by its key, not by its caption.
    w.recordTabs()->setCurrentIndex(10); // the renamed score sheet opens by its key
    EXPECT_EQ(shownText(), QStringLiteral("王芳JOA评分表"));
}

TEST_F(RecordTabsTest, SixTabsLeaveTheCombosBelowAndSevenMoveThemUp)
{
    // Six files give six tabs and seven give seven, the count at which the combos move up.
    writeFor(QStringLiteral("李娜"), 301, {"住院病历", "病程记录", "手术记录", "术后病程", "死亡记录", "首页"});
    writeFor(QStringLiteral("赵敏"), 309,
             {"住院病历", "病程记录", "手术记录", "术后病程", "死亡记录", "首页", "出院证明"});
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("李娜"));
    EXPECT_EQ(w.recordTabs()->TabsGetCount(), 6);
    EXPECT_EQ(get<QWidget>(QStringLiteral("组合框2"))->y(), 36);
    EXPECT_EQ(get<QWidget>(QStringLiteral("组合框3"))->y(), 36);
    select(QStringLiteral("赵敏"));
    EXPECT_EQ(w.recordTabs()->TabsGetCount(), 7);
    EXPECT_EQ(get<QWidget>(QStringLiteral("组合框2"))->y(), 4);
    EXPECT_EQ(get<QWidget>(QStringLiteral("组合框3"))->y(), 4);
}

TEST_F(RecordTabsTest, NumberedCopiesStopAtTheFirstMissingNumber)
{
    // For 301, copy 4 is left out because copy 3 is missing. For 309, copy 2 shows without its
    // base file, and the admission tab comes first and is the one opened.
    writeFor(QStringLiteral("李娜"), 301, {"住院病历", "手术记录", "手术记录2", "手术记录4"});
    writeFor(QStringLiteral("赵敏"), 309, {"住院病历", "手术记录2"});
    open();
    radio(u"在院")->click();
    select(QStringLiteral("李娜"));
    EXPECT_EQ(tabCaptions(), QStringList({"住院病历", "手术记录", "手术记录2"}));
    select(QStringLiteral("赵敏"));
    EXPECT_EQ(tabCaptions(), QStringList({"住院病历", "手术记录2"}));
    EXPECT_EQ(shownText(), QStringLiteral("赵敏住院病历"));
}

TEST_F(RecordTabsTest, PatientWithoutPrimaryRecordGetsAnEmptyAdmissionTab)
{
    // A 24-hour record alone needs no admission tab. A course record alone gets an empty admission
    // tab placed first.
    writeFor(QStringLiteral("李娜"), 301, {"24小时出入院记录"});
    writeFor(QStringLiteral("赵敏"), 309, {"病程记录"});
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("李娜"));
    EXPECT_EQ(w.recordTabs()->TabsGetKey(0), QStringLiteral("24小时出入院记录"));
    select(QStringLiteral("赵敏"));
    EXPECT_EQ(tabCaptions(), QStringList({"住院病历", "病程记录"}));
    EXPECT_EQ(w.recordTabs()->TabsGetKey(0), QStringLiteral("住院病历"));
    EXPECT_EQ(shownText(), QString());
    // Saving that empty tab writes this patient's own admission record, never the 24-hour record
    // of the patient shown before.
    w.recordView().OnMenuSave();
    EXPECT_EQ(prompter.messages(), QStringList({"文件保存成功！"}));
    EXPECT_TRUE(QFile::exists(record(QStringLiteral("赵敏"), 309, QStringLiteral("住院病历"))));
    doc::EwdDocument other;
    ASSERT_TRUE(doc::loadEwdFile(record(QStringLiteral("李娜"), 301, QStringLiteral("24小时出入院记录")),
                                 other));
    EXPECT_EQ(other.body()->toPlainText(), QStringLiteral("李娜24小时出入院记录"));
}

TEST_F(RecordTabsTest, SaveWritesTheCurrentTabsFileWhenTheUserMayChangeIt)
{
    writeFor(QStringLiteral("王芳"), 305, {"住院病历", "病程记录"});
    writeFor(QStringLiteral("陈静"), 306, {"住院病历"});
    MainWindow &w = open();
    get<QCheckBox>(QStringLiteral("选择框1"))->click();
    radio(u"在院")->click();
    select(QStringLiteral("王芳"));
    // Tab 1 is the course record. The text is inserted at the start of the body, so the saved body
    // begins with it.
    w.recordTabs()->setCurrentIndex(1);
    EXPECT_EQ(shownText(), QStringLiteral("王芳病程记录"));
    QTextCursor(w.documentComponent()->body()).insertText(QStringLiteral("补记："));
    // Slot 1 is save. Afterwards the modified flag is cleared and the file holds the edited body.
    w.toolbar()->slotAction(1)->trigger();
    EXPECT_EQ(prompter.messages(), QStringList({"文件保存成功！"}));
    EXPECT_FALSE(w.documentComponent()->isModified());
    doc::EwdDocument saved;
    ASSERT_TRUE(doc::loadEwdFile(record(QStringLiteral("王芳"), 305, QStringLiteral("病程记录")), saved));
    EXPECT_EQ(saved.body()->toPlainText(), QStringLiteral("补记：王芳病程记录"));

    prompter.clear();
    select(QStringLiteral("陈静")); // a colleague's patient: save and delete do nothing
    w.recordView().OnMenuSave();
    w.recordView().OnDeleteRecordDocument();
    // Neither call prompts, not even the delete confirmation, and the file remains.
    EXPECT_TRUE(prompter.calls.isEmpty());
    EXPECT_TRUE(QFile::exists(record(QStringLiteral("陈静"), 306, QStringLiteral("住院病历"))));
}

TEST_F(RecordTabsTest, NameWithASeparatorNeverLeavesTheRecordLibrary)
{
    // Adds one row whose name starts with a parent-directory step.
    ASSERT_TRUE(AddRows(library(), QStringLiteral("在院病人"),
                        {{400, QStringLiteral("../病人"), QStringLiteral("男"), 40, QStringLiteral("骨折"),
                          QStringLiteral("张医生")}}));
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("../病人"));
    EXPECT_EQ(tabCaptions(), QStringList({"住院病历"}));
    EXPECT_EQ(shownText(), QString());
    w.recordView().OnMenuSave();
    EXPECT_EQ(prompter.messages(),
              QStringList({"病人姓名或病历名称含有不能用于文件名的字符，病历未保存。"}));
    // A path joined from the library folder and this name would reach the run directory's root. No
    // file may appear there, and the library directory stays empty.
    EXPECT_FALSE(QFile::exists(run.file(QStringLiteral("病人400住院病历.ewd"))));
    EXPECT_TRUE(QDir(run.file(QStringLiteral("病历库"))).isEmpty());
}

TEST_F(RecordTabsTest, DeleteAsksRemovesTheFileAndOpensTheNewCurrentTab)
{
    writeFor(QStringLiteral("王芳"), 305, {"住院病历", "病程记录", "手术记录"});
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("王芳"));
    w.recordTabs()->setCurrentIndex(2);
    // Cancel keeps all three tabs. The question names the patient and the record, and it uses the
    // information icon with OK and Cancel.
    prompter.messageAnswers.push_back(Prompter::Answer::Cancel);
    get<QPushButton>(QStringLiteral("超级按钮1"))->click();
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].text,
              QStringLiteral("你确定要删除患者王芳手术记录吗？\r\n\r\n   注意：删除后病历不可恢复！"));
    EXPECT_EQ(prompter.calls[0].icon, Prompter::Icon::Information);
    EXPECT_EQ(prompter.calls[0].buttons, Prompter::Buttons::OkCancel);
    EXPECT_EQ(w.recordTabs()->TabsGetCount(), 3);

    // With no answer queued, the second click deletes the file, drops its tab and opens the file
    // of the new current tab, whose body is the name followed by the key.
    get<QPushButton>(QStringLiteral("超级按钮1"))->click();
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("王芳"), 305, QStringLiteral("手术记录"))));
    EXPECT_EQ(tabCaptions(), QStringList({"住院病历", "病程记录"}));
    const QString current = w.recordTabs()->currentKey();
    EXPECT_EQ(shownText(), QStringLiteral("王芳") + current);

    // The only tab stays; its file goes and the area shows no record.
    w.recordTabs()->setCurrentIndex(1);
    get<QPushButton>(QStringLiteral("超级按钮1"))->click();
    w.recordTabs()->setCurrentIndex(0);
    get<QPushButton>(QStringLiteral("超级按钮1"))->click();
    EXPECT_EQ(tabCaptions(), QStringList({"住院病历"}));
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("王芳"), 305, QStringLiteral("住院病历"))));
    EXPECT_EQ(shownText(), QString());
}

// A senior user may open the discharged patient's tabs, yet save and delete stay silent and leave
// the file in place.
TEST_F(RecordTabsTest, DischargedViewStillOpensTabsButNeverSavesOrDeletes)
{
    writeFor(QStringLiteral("卫东"), 201, {"住院病历", "出院记录"});
    values.userLevel = QStringLiteral("主任");
    MainWindow &w = open();
    radio(u"出院")->click();
    select(QStringLiteral("卫东"));
    w.recordTabs()->setCurrentIndex(1);
    EXPECT_EQ(shownText(), QStringLiteral("卫东出院记录"));
    w.recordView().OnMenuSave();
    w.recordView().OnDeleteRecordDocument();
    EXPECT_TRUE(prompter.calls.isEmpty());
    EXPECT_TRUE(QFile::exists(record(QStringLiteral("卫东"), 201, QStringLiteral("出院记录"))));
}

TEST_F(RecordTabsTest, SaveFormatWritesTemplatesByCaptionAndKey)
{
    writeFor(QStringLiteral("王芳"), 305, {"住院病历", "首页", "手术记录2"});
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("王芳"));
    const QString templates = run.file(QStringLiteral("格式模板/"));
    // Removed first so the check below shows that the save wrote it. The file name puts the
    // patient's sex before the caption, and row 305 is female.
    QFile::remove(templates + QStringLiteral("女住院病历.ewd"));

    w.recordView().OnMenuSaveFormat();
    ASSERT_EQ(prompter.calls.size(), 2);
    EXPECT_EQ(prompter.calls[0].text,
              QStringLiteral("你确定要更改住院病历格式，并替换原有格式吗？\r\n       注意：更改后原格式不可恢复！"));
    EXPECT_EQ(prompter.calls[1].text, QStringLiteral("文件保存成功！"));
    EXPECT_TRUE(QFile::exists(templates + QStringLiteral("女住院病历.ewd")));

    prompter.clear();
    // Copies come before the front page here, so index 2 is the front page.
    ASSERT_EQ(tabCaptions(), QStringList({"住院病历", "手术记录2", "首页"}));
    w.recordTabs()->setCurrentIndex(2); // 首页
    const QString western = templates + QStringLiteral("西医首页.ewd");
    // Whether the other front-page variant exists is noted here so the test can show that saving
    // the front page leaves it as it was.
    const bool westernExisted = QFile::exists(western);
    QFile::remove(templates + QStringLiteral("首页.ewd"));
    w.recordView().OnMenuSaveFormat();
    EXPECT_EQ(prompter.messages(), QStringList({QStringLiteral(
                  "你确定要更改首页格式，并替换原有格式吗？\r\n       注意：更改后原格式不可恢复！")}));
    EXPECT_TRUE(QFile::exists(templates + QStringLiteral("首页.ewd")));
    EXPECT_EQ(QFile::exists(western), westernExisted);

    prompter.clear();
    w.recordTabs()->setCurrentIndex(1);
    // Cancelling the confirmation writes no template for copy 2.
    prompter.messageAnswers.push_back(Prompter::Answer::Cancel);
    w.recordView().OnMenuSaveFormat();
    EXPECT_FALSE(QFile::exists(templates + QStringLiteral("手术记录2.ewd")));
}

// A template save that cannot be written must report the failure message after the confirmation,
// not success.
TEST_F(RecordTabsTest, SaveFormatThatCannotBeWrittenIsNotCalledSaved)
{
    writeFor(QStringLiteral("王芳"), 305, {"住院病历"});
    MainWindow &w = open();
    radio(u"在院")->click();
    select(QStringLiteral("王芳"));
    const QString saved = run.file(QStringLiteral("格式模板/女住院病历.ewd"));
    QFile::remove(saved);
    prompter.clear();
    {
        // Where the file system ignores the read-only mode the test is skipped, since the write
        // could not fail there.
        test::ReadOnlyDirectory readOnly(run.file(QStringLiteral("格式模板")));
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this file system lets every write through";
        w.recordView().OnMenuSaveFormat();
    }
    EXPECT_EQ(prompter.messages(),
              QStringList({QStringLiteral("你确定要更改住院病历格式，并替换原有格式吗？\r\n       注意：更改后原格式不可恢复！"),
                           doc::ewdtext::saveFailed}));
    // The removed template stays absent after the failed save.
    EXPECT_FALSE(QFile::exists(saved));
}

} // namespace
