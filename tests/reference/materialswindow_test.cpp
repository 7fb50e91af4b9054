/*
 * Checks the materials window, which lists eight fixed groups in a tree and loads a group's topics
 * from a database file in the run directory when that group is selected. It then shows a chosen
 * topic's text, title and status line. The fixture points the program values at a fresh run
 * directory and a user name. Helpers build the database table by table, add rows later, and drive
 * the tree either by selection or by real mouse events. Tests cover loading once, retrying empty
 * or missing tables, a missing file, awkward titles, the font limits, reopening, and the shipped
 * database.
 */
#include "qstringprint.h"
#include "materialswindow.h"

#include "programvalues.h"
#include "testrundir.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace corvalen;

namespace {

struct Topic {
    const char *title;
    const char *text;
};

class MaterialsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later file path lives in this directory, so setup stops here if it could not be
        // made.
        ASSERT_TRUE(run.isValid());
        values.runDirectory = run.path();
        // This name is expected in the fourth status part.
        values.currentUserName = QStringLiteral("李医生");
    }

    // A materials database with the given tables (name, topics); tables not listed are missing.
    void makeDatabase(const QList<QPair<QString, QList<Topic>>> &tables)
    {
        DbConnection connection;
        // Creates the file if it is absent and gives each listed group a table whose columns 诊断
        // and 内容 take a topic's title and text.
        ASSERT_TRUE(DbConnectOrCreate(connection, run.file(QStringLiteral("操作规范.mdb")), QString()));
        for (const auto &table : tables)
            addTable(connection, table.first, table.second);
        DbClose(connection);
    }
    void addTable(DbConnection &connection, const QString &table, const QList<Topic> &topics)
    {
        QString error;
        // Table names are double-quoted in the SQL, while row values go in as bound parameters, so
        // titles holding quotes are stored as given.
        ASSERT_TRUE(DbExecute(connection, QStringLiteral("CREATE TABLE \"%1\" (诊断 TEXT, 内容 TEXT)").arg(table),
                              {}, &error))
            << error.toStdString();
        for (const Topic &t : topics)
            ASSERT_TRUE(DbExecute(connection, QStringLiteral("INSERT INTO \"%1\" VALUES (?, ?)").arg(table),
                                  {QString::fromUtf8(t.title), QString::fromUtf8(t.text)}, &error))
                << error.toStdString();
    }
    void insert(const QString &table, const Topic &topic)
    {
        DbConnection connection;
        // Opens the file that makeDatabase created, so rows can be added while a window built on
        // it is alive.
        ASSERT_TRUE(DbConnectAccess(connection, run.file(QStringLiteral("操作规范.mdb")), QString()));
        ASSERT_TRUE(DbExecute(connection, QStringLiteral("INSERT INTO \"%1\" VALUES (?, ?)").arg(table),
                              {QString::fromUtf8(topic.title), QString::fromUtf8(topic.text)}));
        DbClose(connection);
    }

    // Returns the top-level group whose text equals name, or nullptr when no group does.
    static QTreeWidgetItem *group(MaterialsWindow &window, const char *name)
    {
        for (int i = 0; i < window.tree()->topLevelItemCount(); ++i) {
            if (window.tree()->topLevelItem(i)->text(0) == QString::fromUtf8(name))
                return window.tree()->topLevelItem(i);
        }
        return nullptr;
    }
    static void select(MaterialsWindow &window, QTreeWidgetItem *item)
    {
        // Selection goes through the tree's current item, which is what makes the window load
        // topics and show text.
        window.tree()->setCurrentItem(item);
    }
    // A left click of the mouse at a point of the tree's viewport, as the user gives it.
    static void clickAt(QTreeWidget *tree, QPoint at)
    {
        QWidget *viewport = tree->viewport();
        // The global position is mapped from the viewport, so the event carries the same point a
        // real click would.
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        // The left button is still the one that changed, but no button is held after release,
        // hence Qt::NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    static void click(QTreeWidget *tree, QTreeWidgetItem *item)
    {
        clickAt(tree, tree->visualItemRect(item).center());
    }
    static void clickArrow(QTreeWidget *tree, QTreeWidgetItem *item)
    {
        const QRect text = tree->visualItemRect(item);
        // Half an indentation to the left of the item's rectangle lies in the branch area where
        // the expand arrow is drawn; a click at the rectangle's centre selects the item instead.
        clickAt(tree, QPoint(text.left() - tree->indentation() / 2, text.center().y()));
    }
    static QStringList children(QTreeWidgetItem *item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }

    // Each test gets its own run directory, so databases never carry over between tests.
    test::TestRunDir run;
    ProgramValues values;
};

TEST_F(MaterialsWindowTest, ShowsTheEightGroupsAndTheStatusParts)
{
    // An empty table list gives a database file with no tables.
    makeDatabase({});
    MaterialsWindow window(nullptr, values);
    EXPECT_TRUE(window.windowTitle().isEmpty());
    EXPECT_EQ(window.size(), QSize(976, 689));
    // Shown, it keeps its design width: no minimum of its parts holds it wider.
    window.show();
    EXPECT_EQ(window.size(), QSize(976, 689));
    ASSERT_EQ(window.tree()->topLevelItemCount(), 8);
    EXPECT_EQ(window.tree()->objectName(), QStringLiteral("树型框1"));
    const QStringList expected = {QStringLiteral("呼吸疾病"), QStringLiteral("消化内科"), QStringLiteral("心血管内科"),
                                  QStringLiteral("普通外科"), QStringLiteral("心胸外科"), QStringLiteral("心血管外科"),
                                  QStringLiteral("神经外科"), QStringLiteral("外科手术记录")};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(window.tree()->topLevelItem(i)->text(0), expected[i]);
        // No group has topics before it is selected.
        EXPECT_EQ(window.tree()->topLevelItem(i)->childCount(), 0);
    }
    EXPECT_EQ(window.statusText(0), QStringLiteral("现行项目"));
    // The second status part stays empty until a topic is chosen.
    EXPECT_EQ(window.statusText(1), QString());
    EXPECT_EQ(window.statusText(2), QStringLiteral("当前用户"));
    EXPECT_EQ(window.statusText(3), QStringLiteral("李医生"));
    EXPECT_TRUE(window.titleText().isEmpty());
    EXPECT_TRUE(window.contentBox()->toPlainText().isEmpty());
    EXPECT_EQ(window.contentBox()->objectName(), QStringLiteral("编辑框2"));
}

TEST_F(MaterialsWindowTest, AGroupLoadsItsTopicsOnceAndATopicShowsItsText)
{
    makeDatabase({{QStringLiteral("呼吸疾病"), {{"社区获得性肺炎", "诊断标准……"}, {"支气管哮喘", "分期……"}}},
                  {QStringLiteral("消化内科"), {{"消化性溃疡", "治疗……"}}}});
    MaterialsWindow window(nullptr, values);
    QTreeWidgetItem *lungs = group(window, "呼吸疾病");
    QTreeWidgetItem *stomach = group(window, "消化内科");
    select(window, lungs);
    select(window, stomach);
    select(window, lungs);
    // Calling the handler directly while lungs is current is one more chance to load twice; the
    // child counts below must still equal the table rows.
    window.OnMaterialsTreeItemSelected(); // selected again while current
    EXPECT_EQ(children(lungs), (QStringList{QStringLiteral("社区获得性肺炎"), QStringLiteral("支气管哮喘")}));
    EXPECT_EQ(children(stomach), QStringList{QStringLiteral("消化性溃疡")});

    select(window, lungs->child(1));
    EXPECT_EQ(window.contentBox()->toPlainText(), QStringLiteral("分期……"));
    EXPECT_EQ(window.titleText(), QStringLiteral("支气管哮喘"));
    // The status line joins the group and the topic with a full-width colon and two spaces.
    EXPECT_EQ(window.statusText(1), QStringLiteral("呼吸疾病：  支气管哮喘"));

    // Selecting a group leaves the last topic shown.
    select(window, stomach);
    EXPECT_EQ(window.contentBox()->toPlainText(), QStringLiteral("分期……"));
    EXPECT_EQ(window.titleText(), QStringLiteral("支气管哮喘"));
    EXPECT_EQ(window.statusText(1), QStringLiteral("呼吸疾病：  支气管哮喘"));
}

TEST_F(MaterialsWindowTest, AGroupClickedOnceOpensWithItsTopicsShown)
{
    makeDatabase({{QStringLiteral("呼吸疾病"), {{"社区获得性肺炎", "诊断标准……"}, {"支气管哮喘", "分期……"}}},
                  {QStringLiteral("消化内科"), {{"消化性溃疡", "治疗……"}}}});
    MaterialsWindow window(nullptr, values);
    window.show();
    QTreeWidget *tree = window.tree();
    QTreeWidgetItem *lungs = group(window, "呼吸疾病");
    // A group counts as shown when it is expanded and even its last topic has a valid on-screen
    // rectangle.
    const auto shown = [tree](QTreeWidgetItem *item) {
        return item->isExpanded() && item->childCount() > 0
               && tree->visualItemRect(item->child(item->childCount() - 1)).isValid();
    };

    // A single click both loads the group's topics and opens the group.
    click(tree, lungs);
    EXPECT_EQ(children(lungs), (QStringList{QStringLiteral("社区获得性肺炎"), QStringLiteral("支气管哮喘")}));
    EXPECT_TRUE(shown(lungs));

    // Its arrow closes it; a click on the group itself opens it again, its topics loaded once.
    clickArrow(tree, lungs);
    EXPECT_FALSE(lungs->isExpanded());
    click(tree, lungs);
    EXPECT_TRUE(shown(lungs));
    // There are still two topics after reopening, so the second click did not load them again.
    EXPECT_EQ(lungs->childCount(), 2);

    // Another group opens the same way; the first stays open.
    QTreeWidgetItem *stomach = group(window, "消化内科");
    click(tree, stomach);
    EXPECT_TRUE(shown(stomach));
    // Opening stomach does not collapse lungs.
    EXPECT_TRUE(shown(lungs));
    click(tree, lungs->child(1));
    EXPECT_EQ(window.contentBox()->toPlainText(), QStringLiteral("分期……"));
}

TEST_F(MaterialsWindowTest, EmptyAndMissingTablesGiveNoTopicsAndTryAgain)
{
    // Only the 心胸外科 table exists, and it is empty; 神经外科 has no table at all.
    makeDatabase({{QStringLiteral("心胸外科"), {}}});
    MaterialsWindow window(nullptr, values);
    QTreeWidgetItem *empty = group(window, "心胸外科");
    QTreeWidgetItem *missing = group(window, "神经外科");
    select(window, empty);
    select(window, missing);
    EXPECT_EQ(empty->childCount(), 0);
    EXPECT_EQ(missing->childCount(), 0);

    // The row is added after both selections. Because the empty load did not mark the group as
    // loaded, selecting it again finds the new topic.
    insert(QStringLiteral("心胸外科"), {"肺癌根治术围手术期", "术前评估……"});
    select(window, empty);
    EXPECT_EQ(children(empty), QStringList{QStringLiteral("肺癌根治术围手术期")});
}

TEST_F(MaterialsWindowTest, WithoutTheDatabaseNothingIsShown)
{
    // There is no makeDatabase call, so no database file exists; the groups are still built and
    // the user name is still shown.
    MaterialsWindow window(nullptr, values);
    ASSERT_EQ(window.tree()->topLevelItemCount(), 8);
    for (int i = 0; i < 8; ++i) {
        select(window, window.tree()->topLevelItem(i));
        EXPECT_EQ(window.tree()->topLevelItem(i)->childCount(), 0);
    }
    EXPECT_TRUE(window.contentBox()->toPlainText().isEmpty());
    EXPECT_EQ(window.statusText(3), QStringLiteral("李医生"));
}

TEST_F(MaterialsWindowTest, QuotedTitlesAndDuplicateTitles)
{
    // The titles include a single quote and text shaped like an SQL condition, plus two rows both
    // titled 急性阑尾炎.
    makeDatabase({{QStringLiteral("普通外科"),
                   {{"O'Brien 分型", "带引号的题目"}, {"急性阑尾炎", "第一条"}, {"急性阑尾炎", "第二条"},
                    {"诊断='x' OR '1'='1", "像条件的题目"}}}});
    MaterialsWindow window(nullptr, values);
    QTreeWidgetItem *surgery = group(window, "普通外科");
    select(window, surgery);
    ASSERT_EQ(surgery->childCount(), 4);
    // The duplicate titles appear as two separate children.
    EXPECT_EQ(surgery->child(1)->text(0), surgery->child(2)->text(0));

    const struct { int child; const char *text; } cases[] = {
        {0, "带引号的题目"}, {1, "第一条"}, {2, "第一条"}, {3, "像条件的题目"}};
    for (const auto &c : cases) {
        select(window, surgery->child(c.child));
        EXPECT_EQ(window.contentBox()->toPlainText(), QString::fromUtf8(c.text)) << c.child;
    }
}

TEST_F(MaterialsWindowTest, FontSizeStaysWithin8And48)
{
    makeDatabase({{QStringLiteral("呼吸疾病"), {{"肺栓塞", "正文"}}}});
    MaterialsWindow window(nullptr, values);
    select(window, group(window, "呼吸疾病"));
    select(window, group(window, "呼吸疾病")->child(0));
    auto *larger = window.findChild<QPushButton *>(QStringLiteral("增大字体"));
    auto *smaller = window.findChild<QPushButton *>(QStringLiteral("减小字体"));
    ASSERT_TRUE(larger && smaller);
    // The design size is 14 points, in bold.
    const int design = window.contentFontSize();
    EXPECT_EQ(design, 14);
    EXPECT_TRUE(window.contentBox()->font().bold());

    QFont font = window.contentBox()->font();
    font.setPointSize(47);
    window.contentBox()->setFont(font);
    // From 47, one step up gives 48, and further clicks stay at 48.
    larger->click();
    EXPECT_EQ(window.contentFontSize(), 48);
    larger->click();
    larger->click();
    EXPECT_EQ(window.contentFontSize(), 48);

    font.setPointSize(9);
    window.contentBox()->setFont(font);
    // From 9, one step down gives 8, and 8 is the floor.
    smaller->click();
    EXPECT_EQ(window.contentFontSize(), 8);
    smaller->click();
    EXPECT_EQ(window.contentFontSize(), 8);
    // Changing the font leaves the text untouched.
    EXPECT_EQ(window.contentBox()->toPlainText(), QStringLiteral("正文"));
    // The tree keeps its own font.
    EXPECT_EQ(window.tree()->font().pointSize(), design);
}

TEST_F(MaterialsWindowTest, ReopeningStartsAgainFromEmptyGroupsAndTheDesignFont)
{
    makeDatabase({{QStringLiteral("呼吸疾病"), {{"肺栓塞", "正文"}}}});
    int design = 0;
    {
        MaterialsWindow window(nullptr, values);
        design = window.contentFontSize();
        select(window, group(window, "呼吸疾病"));
        // Loading a group and enlarging the font change state that must not survive this window.
        window.OnMaterialsFontLarger();
        window.show();
        // The exit button hides the window.
        window.findChild<QPushButton *>(QStringLiteral("退出"))->click();
        EXPECT_FALSE(window.isVisible());
    }
    MaterialsWindow again(nullptr, values);
    // A new window starts with the group unloaded and at the design font size.
    EXPECT_EQ(group(again, "呼吸疾病")->childCount(), 0);
    EXPECT_EQ(again.contentFontSize(), design);
}

TEST_F(MaterialsWindowTest, TheShippedDatabaseGivesEveryGroupItsTopics)
{
    // Installs the shipped files into the run directory instead of building a test database.
    ASSERT_TRUE(run.install()) << run.installError().toStdString();
    MaterialsWindow window(nullptr, values);
    for (int i = 0; i < window.tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = window.tree()->topLevelItem(i);
        SCOPED_TRACE(group->text(0).toStdString());
        select(window, group);
        // Each shipped group must load at least four topics. Each topic needs a non-empty title
        // and a text over 200 characters shown under that title.
        ASSERT_GE(group->childCount(), 4);
        for (int t = 0; t < group->childCount(); ++t) {
            select(window, group->child(t));
            EXPECT_FALSE(group->child(t)->text(0).isEmpty());
            EXPECT_GT(window.contentBox()->toPlainText().size(), 200) << group->child(t)->text(0).toStdString();
            EXPECT_EQ(window.titleText(), group->child(t)->text(0));
        }
    }
}

} // namespace
