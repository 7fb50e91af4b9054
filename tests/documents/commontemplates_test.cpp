// The common-templates window on an installed mbk.mdb: its layout, the stored choices it shows, the
// admission-format rule, OK and the eight rename buttons applied to running "添加" and "格式模板"
// actions, the title box, and what is told when the table cannot be written.
#include "commontemplateswindow.h"

#include "database.h"
#include "recordtypes.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "testrundir.h"
#include "wardrun.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace corvalen;
using corvalen::test::ScriptedPrompter;
using corvalen::test::S;
using corvalen::test::TestRunDir;

namespace {

// Grey prompt text that the title box starts with. If the box is never pressed into, this text is
// taken as the title, as TitleBoxPromptPressAndEmptyTitle shows.
const QString kPrompt = QStringLiteral("请输入要修改的项目标题，然后点击相应“修改”按钮");

// Each test installs a fresh run directory and builds one QAction per creation entry and one per
// template entry. All of them are owned by actionOwner, so the window can rename, show and hide
// them as if they were the running program's menus.
class CommonTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later read of the 修改 table in mbk.mdb needs an installed run directory, so the
        // test stops here if installing failed.
        ASSERT_TRUE(run.install()) << S(run.installError());
        values.runDirectory = run.path();
        values.prompter = &prompter;
        values.settings = &settings;
        // addItems keeps the order of CreationEntries(), and the tests index it by that position.
        // For example, addItems[13] is the item that row 15 renames, and visibility() is compared
        // against 21 entries.
        for (const CreationEntry &entry : CreationEntries()) {
            auto *action = new QAction(entry.caption.toString(), &actionOwner);
            addItems.push_back(action);
        }
        for (const TemplateEntry &entry : TemplateEntries())
            templateItems.push_back(new QAction(entry.caption.toString(), &actionOwner));
    }

    // Assigning a new window destroys the earlier one, so a second open() builds a window that
    // reads the table again. The same action vectors are passed each time, so renames and
    // visibility carry across windows.
    CommonTemplatesWindow &open()
    {
        window = std::make_unique<CommonTemplatesWindow>(values, addItems, templateItems);
        return *window;
    }
    QString mbk() const { return run.file(QStringLiteral("mbk.mdb")); }

    /** 选中 and 标题 of row N as stored. */
    std::pair<bool, QString> storedRow(int row) const
    {
        // Opens its own connection on each call, so it reads what the window wrote to disk, not
        // what the window shows. The row is found by ConfigurationRowName(row). The results start
        // as false and empty before the reads fill them in.
        DbConnection connection;
        EXPECT_EQ(DbConnectAccess(connection, mbk(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        EXPECT_EQ(DbOpenTable(set, QStringLiteral("修改")), 1);
        EXPECT_EQ(DbFind(set, Criterion::equals(QStringLiteral("名称"), ConfigurationRowName(row))), 1);
        bool selected = false;
        QString title;
        DbReadBool(set, QStringLiteral("选中"), selected);
        DbReadText(set, QStringLiteral("标题"), title);
        return {selected, title};
    }
    // Index row - 1 holds the stored 选中 value of row 1 to 22.
    std::vector<bool> storedChoices() const
    {
        std::vector<bool> choices;
        for (int row = 1; row <= 22; ++row)
            choices.push_back(storedRow(row).first);
        return choices;
    }
    std::vector<bool> visibility() const
    {
        std::vector<bool> shown;
        for (QAction *a : addItems)
            shown.push_back(a->isVisible());
        return shown;
    }
    // OK is found by its object name, not by its spaced caption 确 定.
    void ok() { window->findChild<QPushButton *>(QStringLiteral("确定按钮"))->click(); }
    // With no title given, the box keeps whatever it holds, including the grey prompt.
    void rename(int row, const QString *title = nullptr)
    {
        if (title)
            window->titleBox()->setText(*title);
        window->renameButton(row)->click();
    }
    // Sends a raw press at (5, 5) instead of giving focus, because the window reacts to the press
    // itself: the tests expect it to empty the box and turn the text black.
    void pressTitleBox()
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->titleBox(), &press);
    }

    TestRunDir run;
    ScriptedPrompter prompter;
    Settings settings;
    ProgramValues values;
    QObject actionOwner;
    std::vector<QAction *> addItems;
    std::vector<QAction *> templateItems;
    std::unique_ptr<CommonTemplatesWindow> window;
};

TEST_F(CommonTemplatesTest, LayoutAndTheStoredChoices)
{
    CommonTemplatesWindow &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("常用模版添加"));
    EXPECT_EQ(w.size(), QSize(565, 384));
    const char16_t *const captions[22] = {
        u"住院病历[西医]", u"死亡记录", u"死亡病例讨论记录", u"急危重症讨论记录", u"首次病程记录",
        u"住院病历[中医]", u"24小时出入院记录", u"出院证明", u"出院记录[文档]", u"出院记录[表格]",
        u"术后病程记录", u"手术记录", u"首页[西医]", u"首页[中医]", u"JOA评分", u"痹病评分", u"面瘫评分",
        u"机动1", u"机动2", u"机动3", u"机动4", u"机动5"};
    // captions[row - 1] is the design caption of each row, checked before any rename.
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(w.box(row)->text(), QString::fromUtf16(captions[row - 1])) << row;
    // Three columns of the first fourteen rows, top to bottom.
    const std::vector<std::vector<int>> columns{{1, 6, 5, 4, 3}, {12, 11, 10, 9, 2}, {13, 14, 8, 7},
                                                {15, 17, 19, 21}, {16, 18, 20, 22}};
    // Within a list, every box keeps the first box's x and sits lower than the box before it. The
    // last two lists place rows 15 to 22 in two columns of their own.
    for (const auto &column : columns) {
        for (std::size_t i = 1; i < column.size(); ++i) {
            EXPECT_EQ(w.box(column[i])->x(), w.box(column[0])->x());
            EXPECT_GT(w.box(column[i])->y(), w.box(column[i - 1])->y());
        }
    }
    // Orders the first three columns from left to right.
    EXPECT_LT(w.box(1)->x(), w.box(12)->x());
    EXPECT_LT(w.box(12)->x(), w.box(13)->x());
    // Only rows 15 to 22 have a rename button. Each button sits on its box's line, to the left of
    // the box.
    for (int row = 15; row <= 22; ++row) {
        EXPECT_EQ(w.renameButton(row)->text(), QStringLiteral("修改"));
        EXPECT_LT(w.renameButton(row)->x(), w.box(row)->x());
        EXPECT_EQ(w.renameButton(row)->y(), w.box(row)->y());
    }
    EXPECT_EQ(w.titleBox()->text(), kPrompt);
    // The prompt is drawn grey, (192, 192, 192); after a press the text turns black.
    EXPECT_EQ(w.titleBox()->palette().color(QPalette::Text), QColor(192, 192, 192));
    EXPECT_EQ(w.findChild<QPushButton *>(QStringLiteral("确定按钮"))->text(), QStringLiteral("确 定"));
    EXPECT_EQ(w.findChild<QPushButton *>(QStringLiteral("取消按钮"))->text(), QStringLiteral("取 消"));

    // The window must mirror the table row by row, and opening it must tell nothing.
    const std::vector<bool> stored = storedChoices();
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(w.box(row)->isChecked(), stored[static_cast<std::size_t>(row - 1)]) << row;
    EXPECT_TRUE(prompter.calls.isEmpty());
}

TEST_F(CommonTemplatesTest, AdmissionFormatRuleStoresNothingWhenBroken)
{
    open();
    // Snapshots taken before OK, so both failing cases are compared against an unchanged table and
    // unchanged menus.
    const std::vector<bool> stored = storedChoices();
    const std::vector<bool> shown = visibility();
    const struct {
        bool western, tcm;
        const char16_t *message;
    } cases[] = {{false, false, u"住院病历 西医与中医格式中必须选择其一。"},
                 {true, true, u"住院病历 西医与中医格式中只能选择其一。"}};
    // The first case has neither format, the second has both. Row 15 is also checked, so any write
    // that slipped through would show in storedChoices().
    for (const auto &c : cases) {
        // Cleared per case, so each message list holds only that case's one message.
        prompter.clear();
        window->box(1)->setChecked(c.western);
        window->box(6)->setChecked(c.tcm);
        window->box(15)->setChecked(true);
        ok();
        EXPECT_EQ(prompter.messages(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(storedChoices(), stored);
        EXPECT_EQ(visibility(), shown);
    }
}

TEST_F(CommonTemplatesTest, OkStoresEveryChoiceAndShowsTheItems)
{
    open();
    // TCM admission format; both discharge forms and both front pages; one score sheet.
    for (int row = 1; row <= 22; ++row)
        window->box(row)->setChecked(false);
    // Rows 6 and 1 are the two admission formats. Only row 6 is chosen here, which keeps the rule
    // satisfied.
    for (int row : {6, 9, 10, 13, 14, 16})
        window->box(row)->setChecked(true);
    ok();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("选择成功!")});
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(storedRow(row).first, window->box(row)->isChecked()) << row;
    // Every item not listed must end hidden, so one unexpected show fails the whole comparison.
    std::vector<bool> expected(21, false);
    for (int entry : {0, 7, 8, 10, 11, 14}) // 住院病历 (row 6), both 出院记录, both 首页, 痹病评分表
        expected[static_cast<std::size_t>(entry)] = true;
    EXPECT_EQ(visibility(), expected);

    // Western format: the one admission item is hidden.
    prompter.clear();
    // Rows 1 and 6 share add entry 0: it shows for row 6 and hides for row 1.
    window->box(6)->setChecked(false);
    window->box(1)->setChecked(true);
    ok();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("选择成功!")});
    EXPECT_FALSE(addItems[0]->isVisible());
    EXPECT_TRUE(storedRow(1).first);
    EXPECT_FALSE(storedRow(6).first);

    // Cancel keeps what OK stored; the window opens again with it.
    window->findChild<QPushButton *>(QStringLiteral("取消按钮"))->click();
    // The new window reads the table: the first OK's choices, with row 6 swapped for row 1 by the
    // second OK.
    open();
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(window->box(row)->isChecked(), row == 1 || row == 9 || row == 10 || row == 13
                                                     || row == 14 || row == 16)
            << row;
}

TEST_F(CommonTemplatesTest, EachRenameButtonRenamesItsRowBoxAndBothItems)
{
    // The tests find each row's "添加" and "格式模板" items by this caption, so the caption must exist
    // in both lists at the start.
    const struct {
        int row;
        const char16_t *addItem;  // design caption of the "添加" item it renames
    } cases[] = {{15, u"JOA评分表"}, {16, u"痹病评分表"}, {17, u"面瘫评分表"}, {18, u"机动1"},
                 {19, u"机动2"},     {20, u"机动3"},       {21, u"机动4"},       {22, u"机动5"}};
    open();
    for (const auto &c : cases) {
        QAction *add = nullptr;
        for (QAction *a : addItems)
            if (a->text() == QString::fromUtf16(c.addItem))
                add = a;
        QAction *templ = nullptr;
        for (QAction *a : templateItems)
            if (a->text() == QString::fromUtf16(c.addItem))
                templ = a;
        // Stops here because a missing action would be dereferenced below.
        ASSERT_TRUE(add && templ) << c.row;
        prompter.clear();
        // A distinct title per row, e.g. 科室表17 for row 17, so a rename that lands on the wrong row
        // shows up.
        const QString title = QStringLiteral("科室表") + QString::number(c.row);
        rename(c.row, &title);
        // The message joins 修改标题为, the title and 成功.
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("修改标题为") + title + QStringLiteral("成功")});
        EXPECT_EQ(storedRow(c.row).second, title);
        EXPECT_EQ(window->box(c.row)->text(), title);
        EXPECT_EQ(add->text(), title);
        EXPECT_EQ(templ->text(), title);
    }
    // Opening again shows the stored titles.
    open();
    EXPECT_EQ(window->box(15)->text(), QStringLiteral("科室表15"));
    EXPECT_EQ(window->box(22)->text(), QStringLiteral("科室表22"));
}

TEST_F(CommonTemplatesTest, TitleBoxPromptPressAndEmptyTitle)
{
    open();
    // addItems[13] is the add item tied to row 15.
    rename(15); // never pressed into: the prompt itself becomes the title
    EXPECT_EQ(storedRow(15).second, kPrompt);
    EXPECT_EQ(addItems[13]->text(), kPrompt);

    window->titleBox()->setText(QStringLiteral("打好的标题"));
    // The press empties typed text too, not only the prompt.
    pressTitleBox();
    EXPECT_TRUE(window->titleBox()->text().isEmpty());
    EXPECT_EQ(window->titleBox()->palette().color(QPalette::Text), QColor(0, 0, 0));

    prompter.clear();
    rename(15); // empty title: stored empty, captions emptied for the running program
    // With an empty title the message reads 修改标题为成功.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("修改标题为成功")});
    EXPECT_TRUE(storedRow(15).second.isEmpty());
    EXPECT_TRUE(window->box(15)->text().isEmpty());
    EXPECT_TRUE(addItems[13]->text().isEmpty());
    // templateItems[16] is the template item tied to row 15.
    EXPECT_TRUE(templateItems[16]->text().isEmpty());
    // An empty stored title makes a fresh window fall back to row 15's design caption.
    open();
    EXPECT_EQ(window->box(15)->text(), QStringLiteral("JOA评分"));
}

TEST_F(CommonTemplatesTest, UnwritableTableIsToldAndOkChangesNoItem)
{
    open();
    // Deleting mbk.mdb after the first open leaves no table for the window built next.
    ASSERT_TRUE(QFile::remove(mbk()));
    // Built directly on the missing file, so no stored choice can be read and every box starts
    // unchecked.
    window = std::make_unique<CommonTemplatesWindow>(values, addItems, templateItems);
    for (int row = 1; row <= 22; ++row)
        EXPECT_FALSE(window->box(row)->isChecked());
    const std::vector<bool> shown = visibility();
    // Rows 6 and 2 together satisfy the admission rule, so the only failure left to tell is the
    // write.
    window->box(6)->setChecked(true);
    window->box(2)->setChecked(true);
    ok();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("选择未能保存，菜单没有改动。")});
    EXPECT_EQ(visibility(), shown);

    prompter.clear();
    const QString title = QStringLiteral("新标题");
    rename(17, &title);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("修改失败")});
    // The running program's item takes the new title even though 修改失败 was told.
    EXPECT_EQ(addItems[15]->text(), title); // renamed for the running program all the same
    // A failed rename does not create the database file again.
    EXPECT_FALSE(QFile::exists(mbk()));
}

} // namespace
