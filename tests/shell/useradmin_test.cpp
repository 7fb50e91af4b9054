/*
 * Drives the user and password window against a 用户 table in mbk.mdb, inside a temporary run
 * directory. Each test lays the table out directly and opens the window before sign-in or signed
 * in. It fills the boxes and presses the buttons by object name, then compares the prompter's
 * messages, the tree and the rows read back from the file. Every window a test opens shares the
 * fixture's run directory, settings, scripted prompter and program values, so the signed-in name
 * and level must be set in the values before a window is built. Name folding, the reserved
 * last-user row, password hashing, the menu command and the registration window's doctor list are
 * covered too.
 */
#include "database.h"
#include "passwords.h"
#include "programvalues.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "testrundir.h"
#include "usertable.h"
#include "useradminwindow.h"

#include "attendingdoctors.h"
#include "patientlist.h"
#include "patientregisterwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace corvalen;
using corvalen::test::ScriptedPrompter;
using corvalen::test::TestRunDir;
using corvalen::test::FindUserRow;
using corvalen::test::kLastUserRow;
using corvalen::test::ReadUserRows;
using corvalen::test::UserRow;

namespace {

// The three levels as stored in the 级别 field. The level box offers them in this order.
const QString kAdmin = QStringLiteral("超级管理员");
const QString kChief = QStringLiteral("主任");
const QString kDoctor = QStringLiteral("医师");

// Each message is compared with the window's text character for character, including the
// full-width punctuation and the \r\n inside kDuplicate.
const char *const kMismatch = "你两次输入的密码不一致，请重新输入。";
const char *const kWrongPassword = "你输入的密码错误。";
const char *const kReserved = "“退出记录”是程序保留的名称，不能作为用户添加、修改或删除。";
const char *const kOnlyAdmin = "只有超级管理员可以添加或删除用户。";
const char *const kAddBeforeSignIn = "已有用户。添加用户须由超级管理员登录后，在“维护”、“用户密码”中进行。";
const char *const kDeleteBeforeSignIn = "删除用户须由超级管理员登录后，在“维护”、“用户密码”中进行。";
const char *const kOwnOnly = "你只能修改自己的密码。";
const char *const kDuplicate = "已有同名用户（前后的空格、全角与半角、大小写的不同都不算），不能重复添加。\r\n"
                               "要修改该用户，请在上面的列表中选中他。";
const char *const kControl = "用户名不能含有制表符、换行符等控制字符。";
const char *const kNothingToChange = "没有输入新密码，也没有选择新的级别，用户未修改。";

// Turns UTF-8 literals into a list for comparison with prompter.messages(), which gathers the
// messages shown since the last clear.
QStringList texts(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *text : list)
        result << QString::fromUtf8(text);
    return result;
}

/** A users table of mbk.mdb holding the last-user row and the users a test gives it. */
class UserAdminTest : public ::testing::Test {
protected:
    // Runs once for the suite. It sets the password hash limits to their minimum for every hash
    // these tests make and verify. It also turns off quitting on the last closed window, so
    // closing a window, or ending the modal dialog in the menu test, cannot end the application
    // partway through the suite.
    static void SetUpTestSuite()
    {
        SetPasswordHashLimits(PasswordHashLimits::minimum());
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // The values point at the fixture's settings and prompter. Those outlive the windows the tests
    // hold in local unique_ptrs, since each test body ends before its fixture is destroyed.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        values.runDirectory = dir.path();
        values.settings = &settings;
        values.prompter = &prompter;
    }

    /** A real installation: the users table holds only the last-user row. */
    void install() { ASSERT_TRUE(dir.install()) << dir.installError().toStdString(); }

    /** A users table without any row, as no installation lays it out. */
    void createEmptyTable()
    {
        // DbConnectOrCreate makes the file when it is absent. The four columns are in the order
        // addUser's INSERT fills them, and no last-user row is written.
        DbConnection db;
        ASSERT_EQ(DbConnectOrCreate(db, dir.file(QStringLiteral("mbk.mdb")), QString()), 1);
        ASSERT_TRUE(DbExecute(db, QStringLiteral("CREATE TABLE 用户 (用户 TEXT, 密码 TEXT, 级别 TEXT, 密码记忆 INTEGER)")));
    }

    // Writes the row directly, not through the window, storing HashPassword's output. The three
    // values are bound to the ? markers, and the closing 0 stores the remember flag as off.
    void addUser(const QString &name, const QString &password, const QString &level)
    {
        DbConnection db;
        ASSERT_EQ(DbConnectAccess(db, dir.file(QStringLiteral("mbk.mdb")), QString()), 1);
        ASSERT_TRUE(DbExecute(db, QStringLiteral("INSERT INTO 用户 VALUES (?, ?, ?, 0)"),
                              {name, HashPassword(password), level}));
    }

    /** The usual ward: an administrator, a chief and a doctor. */
    void createWard()
    {
        install();
        addUser(QStringLiteral("院长"), QStringLiteral("admin-pw"), kAdmin);
        addUser(QStringLiteral("王主任"), QStringLiteral("chief-pw"), kChief);
        addUser(QStringLiteral("李医生"), QStringLiteral("doc-pw"), kDoctor);
    }

    // Opens the file afresh on each call, so it sees the window's writes. The rows come in stored
    // order, which puts the last-user row first in every installed ward.
    QList<UserRow> rows() { return ReadUserRows(dir.file(QStringLiteral("mbk.mdb")), QString()); }

    UserRow row(const QString &name) { return FindUserRow(rows(), name); }

    QStringList names()
    {
        QStringList result;
        for (const UserRow &r : rows())
            result << r.name;
        return result;
    }

    // The signed-in name and its stored level go into the shared values before the window is
    // built; before sign-in the name is empty. Showing, activating and processing events let the
    // window settle before the test acts.
    std::unique_ptr<UserAdminWindow> open(UserAdminWindow::Access access, const QString &signedIn = {})
    {
        values.currentUserName = signedIn;
        values.userLevel = row(signedIn).level;
        auto w = std::make_unique<UserAdminWindow>(values, access);
        w->show();
        w->activateWindow();
        // Let the window settle as on screen (focus included) before the test acts.
        QApplication::processEvents();
        return w;
    }
    std::unique_ptr<UserAdminWindow> beforeSignIn() { return open(UserAdminWindow::Access::BeforeSignIn); }
    std::unique_ptr<UserAdminWindow> signedIn(const QString &name)
    {
        return open(UserAdminWindow::Access::SignedIn, name);
    }

    static QLineEdit *edit(UserAdminWindow &w, const char *name)
    {
        return w.findChild<QLineEdit *>(QString::fromUtf8(name));
    }
    static QComboBox *levelBox(UserAdminWindow &w) { return w.findChild<QComboBox *>(QStringLiteral("组合框1")); }
    static QTreeWidget *tree(UserAdminWindow &w) { return w.findChild<QTreeWidget *>(QStringLiteral("树型框1")); }
    // Reads the tree's first column in display order. The last-user row never appears, so for the
    // usual ward this gives 院长, 王主任, 李医生.
    static QStringList treeNames(UserAdminWindow &w)
    {
        QStringList result;
        for (int i = 0; i < tree(w)->topLevelItemCount(); ++i)
            result << tree(w)->topLevelItem(i)->text(0);
        return result;
    }

    /** Fills the boxes as a user does and presses "确  定". */
    void submit(UserAdminWindow &w, const QString &name, const QString &level, const QString &oldPassword,
                const QString &newPassword, const QString &confirmation)
    {
        edit(w, "编辑框3")->setText(name);
        if (levelBox(w)->isEnabled())
            levelBox(w)->setCurrentText(level);
        edit(w, "编辑框4")->setText(oldPassword);
        edit(w, "编辑框1")->setText(newPassword);
        edit(w, "编辑框2")->setText(confirmation);
        w.findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
    }
    /** Picks the user in the tree and chooses a level for him, as an administrator does. */
    static void pickAndChooseLevel(UserAdminWindow &w, const QString &name, const QString &level)
    {
        const QList<QTreeWidgetItem *> items = tree(w)->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        tree(w)->setCurrentItem(items.first());
        const int index = levelBox(w)->findText(level);
        ASSERT_GE(index, 0);
        levelBox(w)->setCurrentIndex(index);
        Q_EMIT levelBox(w)->activated(index);
    }
    /** After a pick: gives the passwords and presses "确  定", the name and level as the pick left them. */
    void submitPicked(UserAdminWindow &w, const QString &oldPassword, const QString &newPassword,
                      const QString &confirmation)
    {
        edit(w, "编辑框4")->setText(oldPassword);
        edit(w, "编辑框1")->setText(newPassword);
        edit(w, "编辑框2")->setText(confirmation);
        w.findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
    }
    // Deletion names its user by the text in 编辑框3, whatever the tree selects.
    void remove(UserAdminWindow &w, const QString &name)
    {
        edit(w, "编辑框3")->setText(name);
        w.findChild<QPushButton *>(QStringLiteral("按钮3"))->click();
    }

    /** Every byte of the users file and its journals, for the search for clear passwords. */
    QByteArray fileBytes()
    {
        QByteArray bytes;
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("mbk.mdb*")}, QDir::Files);
        for (const QString &name : files) {
            QFile file(dir.file(name));
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

    TestRunDir dir;
    Settings settings;
    ScriptedPrompter prompter;
    // The values are declared after the settings and prompter they point at, so they are destroyed
    // first.
    ProgramValues values;
};

// The window and its nine controls are pinned to fixed pixel geometry, so any change to the layout
// must update these rectangles.
TEST_F(UserAdminTest, WindowHasItsControls)
{
    createWard();
    auto w = beforeSignIn();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("用户与密码"));
    EXPECT_EQ(w->size(), QSize(204, 367));
    struct Control {
        const char *name;
        QRect geometry;
    };
    const Control controls[] = {
        {"树型框1", {0, 0, 200, 176}},    {"编辑框3", {72, 178, 120, 24}}, {"组合框1", {72, 203, 120, 20}},
        {"编辑框4", {72, 224, 120, 24}},  {"编辑框1", {72, 248, 120, 24}}, {"编辑框2", {72, 272, 120, 24}},
        {"按钮1", {8, 304, 48, 24}},      {"按钮3", {72, 304, 48, 24}},    {"按钮2", {136, 304, 48, 24}},
    };
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *control = w->findChild<QWidget *>(QString::fromUtf8(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.geometry);
    }
    for (const char *name : {"编辑框4", "编辑框1", "编辑框2"})
        EXPECT_EQ(edit(*w, name)->echoMode(), QLineEdit::Password) << name;
    EXPECT_EQ(edit(*w, "编辑框3")->echoMode(), QLineEdit::Normal);
    QStringList levels;
    for (int i = 0; i < levelBox(*w)->count(); ++i)
        levels << levelBox(*w)->itemText(i);
    // With users already stored, the box offers all three levels, administrator first, unlike the
    // single item offered before the first user exists.
    EXPECT_EQ(levels, (QStringList{kAdmin, kChief, kDoctor}));
    const std::pair<const char *, const char *> captions[] = {
        {"透明标签3", "新 用 户："}, {"透明标签4", "级    别："}, {"透明标签5", "旧 密 码："},
        {"透明标签1", "新 密 码："}, {"透明标签2", "再次确认："}, {"按钮1", "确  定"},
        {"按钮3", "删  除"},         {"按钮2", "取  消"}};
    // Each caption is read through the text property, so labels and buttons are compared alike.
    // The spaces inside the captions are part of the expected text.
    for (const auto &[name, text] : captions)
        EXPECT_EQ(w->findChild<QWidget *>(QString::fromUtf8(name))->property("text").toString(),
                  QString::fromUtf8(text))
            << name;
}

TEST_F(UserAdminTest, TreeNeverShowsTheFirstRow)
{
    install();
    // The installed table holds only the last-user row, which the tree skips, so the tree is
    // empty.
    EXPECT_EQ(treeNames(*beforeSignIn()), QStringList());
    addUser(QStringLiteral("张三"), QStringLiteral("a"), kAdmin);
    addUser(QStringLiteral("李四"), QStringLiteral("b"), kDoctor);
    // Users appear in stored order.
    EXPECT_EQ(treeNames(*beforeSignIn()), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
}

TEST_F(UserAdminTest, FirstUserIsAddedBeforeSignIn)
{
    install();
    auto w = beforeSignIn();
    // With no user stored, the level box is enabled and the first user may be added before anyone
    // signs in.
    EXPECT_TRUE(levelBox(*w)->isEnabled());
    // The level box offers the administrator first, which the first user should be.
    EXPECT_EQ(levelBox(*w)->currentText(), kAdmin);
    submit(*w, QStringLiteral("院长"), kAdmin, QString(), QStringLiteral("pw"), QStringLiteral("pw"));
    EXPECT_EQ(prompter.messages(), texts({"新添加用户成功。"}));
    EXPECT_EQ(treeNames(*w), QStringList{QStringLiteral("院长")});
    // A successful add empties both new-password boxes.
    EXPECT_EQ(edit(*w, "编辑框1")->text(), QString());
    EXPECT_EQ(edit(*w, "编辑框2")->text(), QString());
    const UserRow added = row(QStringLiteral("院长"));
    EXPECT_EQ(added.level, kAdmin);
    // The new row does not remember its password, like the 0 that addUser writes.
    EXPECT_FALSE(added.remember);
    EXPECT_TRUE(VerifyPassword(added.password, QStringLiteral("pw")));
    EXPECT_EQ(names(), (QStringList{kLastUserRow, QStringLiteral("院长")}));

    // Once there is a user, nobody adds more before signing in, nor deletes.
    EXPECT_FALSE(levelBox(*w)->isEnabled());
    prompter.clear();
    submit(*w, QStringLiteral("第二人"), kAdmin, QString(), QStringLiteral("x"), QStringLiteral("x"));
    remove(*w, QStringLiteral("院长"));
    EXPECT_EQ(prompter.messages(), texts({kAddBeforeSignIn, kDeleteBeforeSignIn}));
    EXPECT_EQ(names(), (QStringList{kLastUserRow, QStringLiteral("院长")}));
}

TEST_F(UserAdminTest, FirstUserIsAlwaysAnAdministratorAndMayHaveAnEmptyPassword)
{
    // A first user of any other level would leave nobody who can add users.
    install();
    auto w = beforeSignIn();
    // Before any user exists, the box offers only the administrator level.
    EXPECT_EQ(levelBox(*w)->count(), 1);
    EXPECT_EQ(levelBox(*w)->itemText(0), kAdmin);
    levelBox(*w)->setEditable(true); // even a level typed into the box does not count
    levelBox(*w)->setEditText(kDoctor);
    edit(*w, "编辑框3")->setText(QStringLiteral("张医生"));
    // A name is given and all password boxes are left empty. Two empty boxes match, and the stored
    // hash verifies against the empty password.
    w->findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
    EXPECT_EQ(prompter.messages(), texts({"新添加用户成功。"}));
    EXPECT_EQ(row(QStringLiteral("张医生")).level, kAdmin);
    EXPECT_TRUE(VerifyPassword(row(QStringLiteral("张医生")).password, QString()));
}

// The table has no rows at all. The add writes a last-user row first, so the new user is stored
// second, while the tree still shows only him.
TEST_F(UserAdminTest, TableWithoutLastUserRowGainsOneBeforeTheFirstUser)
{
    createEmptyTable();
    auto w = beforeSignIn();
    submit(*w, QStringLiteral("院长"), kAdmin, QString(), QStringLiteral("pw"), QStringLiteral("pw"));
    EXPECT_EQ(prompter.messages(), texts({"新添加用户成功。"}));
    EXPECT_EQ(names(), (QStringList{kLastUserRow, QStringLiteral("院长")}));
    EXPECT_EQ(treeNames(*w), QStringList{QStringLiteral("院长")});
}

TEST_F(UserAdminTest, FailedAddStoresNoPartOfTheUser)
{
    // A table that lacks the level field: the last of the three writes fails.
    {
        DbConnection db;
        ASSERT_EQ(DbConnectOrCreate(db, dir.file(QStringLiteral("mbk.mdb")), QString()), 1);
        ASSERT_TRUE(DbExecute(db, QStringLiteral("CREATE TABLE 用户 (用户 TEXT, 密码 TEXT, 密码记忆 INTEGER)")));
        ASSERT_TRUE(DbExecute(db, QStringLiteral("INSERT INTO 用户 VALUES (?, '', 0)"), {kLastUserRow}));
    }
    auto w = beforeSignIn();
    submit(*w, QStringLiteral("院长"), kAdmin, QString(), QStringLiteral("pw"), QStringLiteral("pw"));
    // The failure is reported once, and only the last-user row remains: no row with a name and
    // password but no level.
    EXPECT_EQ(prompter.messages(), texts({"新添加用户失败。"}));
    EXPECT_EQ(names(), QStringList{kLastUserRow});
    EXPECT_EQ(treeNames(*w), QStringList());
    // The new-password box is emptied on failure as well as on success.
    EXPECT_EQ(edit(*w, "编辑框1")->text(), QString());
}

TEST_F(UserAdminTest, MismatchOrEmptyNameIsRefusedAndEmptiesBothBoxes)
{
    struct Case {
        const char *name;
        const char *password;
        const char *confirmation;
    };
    // The cases are: an empty name with matching passwords, everything empty, two different
    // passwords, and a confirmation that differs only by a trailing space. Each is refused with
    // the mismatch message, so passwords are compared untrimmed and an empty name gets the same
    // text.
    const Case cases[] = {{"", "same", "same"}, {"", "", ""}, {"新人", "one", "two"}, {"新人", "a", "a "}};
    createWard();
    const QList<UserRow> before = rows();
    auto w = signedIn(QStringLiteral("院长"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.password + "/" + c.confirmation);
        prompter.clear();
        submit(*w, QString::fromUtf8(c.name), kDoctor, QStringLiteral("old"), QString::fromUtf8(c.password),
               QString::fromUtf8(c.confirmation));
        EXPECT_EQ(prompter.messages(), texts({kMismatch}));
        EXPECT_EQ(edit(*w, "编辑框1")->text(), QString());
        EXPECT_EQ(edit(*w, "编辑框2")->text(), QString());
        // A refusal also empties the old-password box, which selecting a user in the tree leaves
        // alone.
        EXPECT_EQ(edit(*w, "编辑框4")->text(), QString());
        EXPECT_EQ(rows(), before);
    }
}

TEST_F(UserAdminTest, SelectingAUserFillsNameAndLevel)
{
    createWard();
    addUser(QStringLiteral("护士长"), QStringLiteral("n"), QStringLiteral("护士"));
    auto w = signedIn(QStringLiteral("院长"));
    edit(*w, "编辑框4")->setText(QStringLiteral("kept"));
    edit(*w, "编辑框1")->setText(QStringLiteral("n1"));
    edit(*w, "编辑框2")->setText(QStringLiteral("n2"));
    // Item 1 is 王主任: the tree follows stored order, with the last-user row left out.
    tree(*w)->setCurrentItem(tree(*w)->topLevelItem(1));
    EXPECT_EQ(edit(*w, "编辑框3")->text(), QStringLiteral("王主任"));
    EXPECT_EQ(levelBox(*w)->currentText(), kChief);
    EXPECT_EQ(edit(*w, "编辑框1")->text(), QString());
    EXPECT_EQ(edit(*w, "编辑框2")->text(), QString());
    // Selecting a user empties the two new-password boxes but keeps the old-password box.
    EXPECT_EQ(edit(*w, "编辑框4")->text(), QStringLiteral("kept"));
    // A level text outside the three counts as "医师".
    tree(*w)->setCurrentItem(tree(*w)->topLevelItem(3));
    EXPECT_EQ(levelBox(*w)->currentText(), kDoctor);
    EXPECT_EQ(prompter.messages(), QStringList());

    // The tree and the table no longer agree.
    {
        DbConnection db;
        ASSERT_EQ(DbConnectAccess(db, dir.file(QStringLiteral("mbk.mdb")), QString()), 1);
        ASSERT_TRUE(DbExecute(db, QStringLiteral("DELETE FROM 用户 WHERE 用户 = ?"), {QStringLiteral("李医生")}));
    }
    // Item 2 is 李医生, whose row was just deleted without the window knowing. Selecting him shows
    // only 失败!.
    tree(*w)->setCurrentItem(tree(*w)->topLevelItem(2));
    EXPECT_EQ(prompter.messages(), texts({"失败!"}));
}

// Before sign-in, and signed in as a user who is no administrator: the same rules.
class OwnPasswordTest : public UserAdminTest, public ::testing::WithParamInterface<UserAdminWindow::Access> {};

TEST_P(OwnPasswordTest, OwnPasswordIsChangedWithTheOldOne)
{
    createWard();
    const UserAdminWindow::Access access = GetParam();
    auto w = open(access, access == UserAdminWindow::Access::SignedIn ? QStringLiteral("李医生") : QString());
    EXPECT_FALSE(levelBox(*w)->isEnabled());

    const UserRow before = row(QStringLiteral("李医生"));
    // A wrong old password writes nothing and empties the old-password box.
    submit(*w, QStringLiteral("李医生"), kAdmin, QStringLiteral("wrong"), QStringLiteral("new"), QStringLiteral("new"));
    EXPECT_EQ(prompter.messages(), texts({kWrongPassword}));
    EXPECT_EQ(edit(*w, "编辑框4")->text(), QString());
    EXPECT_EQ(row(QStringLiteral("李医生")), before);

    prompter.clear();
    levelBox(*w)->setCurrentText(kAdmin); // disabled, but even if it showed another level
    submit(*w, QStringLiteral("李医生"), kAdmin, QStringLiteral("doc-pw"), QStringLiteral("new"), QStringLiteral("new"));
    EXPECT_EQ(prompter.messages(), texts({"修改成功。"}));
    const UserRow after = row(QStringLiteral("李医生"));
    EXPECT_TRUE(VerifyPassword(after.password, QStringLiteral("new")));
    EXPECT_FALSE(VerifyPassword(after.password, QStringLiteral("doc-pw")));
    // The level stays 医师, though the box showed the administrator level.
    EXPECT_EQ(after.level, kDoctor);
    // The change touches the stored row only, never the signed-in user's values.
    EXPECT_TRUE(values.userPassword.isEmpty());
}

// Names each instance BeforeSignIn or SignedIn instead of a number.
INSTANTIATE_TEST_SUITE_P(Access, OwnPasswordTest,
                         ::testing::Values(UserAdminWindow::Access::BeforeSignIn, UserAdminWindow::Access::SignedIn),
                         [](const auto &info) {
                             return std::string(info.param == UserAdminWindow::Access::BeforeSignIn ? "BeforeSignIn"
                                                                                                  : "SignedIn");
                         });

TEST_F(UserAdminTest, UserWhoIsNoAdministratorChangesOnlyHimself)
{
    createWard();
    const QList<UserRow> before = rows();
    auto w = signedIn(QStringLiteral("王主任"));
    // 王主任 is a chief, and his own name is already in the name box when the window opens.
    EXPECT_EQ(edit(*w, "编辑框3")->text(), QStringLiteral("王主任"));
    submit(*w, QStringLiteral("李医生"), kDoctor, QStringLiteral("doc-pw"), QStringLiteral("x"), QStringLiteral("x"));
    submit(*w, QStringLiteral("新人"), kDoctor, QString(), QStringLiteral("x"), QStringLiteral("x"));
    remove(*w, QStringLiteral("李医生"));
    remove(*w, QStringLiteral("王主任"));
    // Four attempts, each refused. Changing another user's password gets kOwnOnly; the add and
    // both deletes, even the delete of himself, get kOnlyAdmin.
    EXPECT_EQ(prompter.messages(), texts({kOwnOnly, kOnlyAdmin, kOnlyAdmin, kOnlyAdmin}));
    EXPECT_EQ(rows(), before);
}

TEST_F(UserAdminTest, AdministratorManagesUsers)
{
    createWard();
    auto w = signedIn(QStringLiteral("院长"));
    EXPECT_TRUE(levelBox(*w)->isEnabled());

    // A user added by an administrator takes the level chosen in the box and is appended to the
    // end of the tree.
    submit(*w, QStringLiteral("赵医生"), kChief, QString(), QStringLiteral("z"), QStringLiteral("z"));
    EXPECT_EQ(prompter.messages(), texts({"新添加用户成功。"}));
    EXPECT_EQ(treeNames(*w), (QStringList{QStringLiteral("院长"), QStringLiteral("王主任"), QStringLiteral("李医生"),
                                          QStringLiteral("赵医生")}));
    EXPECT_EQ(row(QStringLiteral("赵医生")).level, kChief);

    // Resetting another user's password and level needs no old password.
    prompter.clear();
    pickAndChooseLevel(*w, QStringLiteral("李医生"), kChief);
    submitPicked(*w, QString(), QStringLiteral("reset"), QStringLiteral("reset"));
    EXPECT_EQ(prompter.messages(), texts({"修改成功。"}));
    EXPECT_TRUE(VerifyPassword(row(QStringLiteral("李医生")).password, QStringLiteral("reset")));
    EXPECT_EQ(row(QStringLiteral("李医生")).level, kChief);

    // His own password needs the old one.
    prompter.clear();
    submit(*w, QStringLiteral("院长"), kAdmin, QStringLiteral("nope"), QStringLiteral("a2"), QStringLiteral("a2"));
    submit(*w, QStringLiteral("院长"), kAdmin, QStringLiteral("admin-pw"), QStringLiteral("a2"), QStringLiteral("a2"));
    EXPECT_EQ(prompter.messages(), texts({kWrongPassword, "修改成功。"}));
    EXPECT_TRUE(VerifyPassword(row(QStringLiteral("院长")).password, QStringLiteral("a2")));

    // Deleting goes by the name box, whatever the tree has selected.
    tree(*w)->setCurrentItem(tree(*w)->topLevelItem(1));
    prompter.clear();
    // Item 1, 王主任, is selected, yet the name box makes 赵医生 the one deleted.
    remove(*w, QStringLiteral("赵医生"));
    EXPECT_EQ(prompter.messages(), texts({"删除用户赵医生成功。"}));
    EXPECT_EQ(treeNames(*w), (QStringList{QStringLiteral("院长"), QStringLiteral("王主任"), QStringLiteral("李医生")}));
    EXPECT_EQ(names(), (QStringList{kLastUserRow, QStringLiteral("院长"), QStringLiteral("王主任"),
                                    QStringLiteral("李医生")}));

    prompter.clear();
    remove(*w, QStringLiteral("无此人"));
    remove(*w, QString());
    // A name not stored and an empty name both get 删除失败!.
    EXPECT_EQ(prompter.messages(), texts({"删除失败!", "删除失败!"}));
}

TEST_F(UserAdminTest, AdministratorCannotLockTheWardOut)
{
    createWard();
    const QList<UserRow> before = rows();
    auto w = signedIn(QStringLiteral("院长"));
    // Deleting the signed-in user is refused, and so is demoting the only administrator, even with
    // the right old password.
    remove(*w, QStringLiteral("院长"));
    pickAndChooseLevel(*w, QStringLiteral("院长"), kDoctor);
    submitPicked(*w, QStringLiteral("admin-pw"), QStringLiteral("p"), QStringLiteral("p"));
    EXPECT_EQ(prompter.messages(), texts({"不能删除当前登录的用户。", "不能取消最后一个超级管理员的级别。"}));
    EXPECT_EQ(rows(), before);

    // With a second administrator the first may step down; his rights end with the stored level.
    prompter.clear();
    // Promoting 王主任 first makes two administrators, so 院长's own demotion goes through.
    pickAndChooseLevel(*w, QStringLiteral("王主任"), kAdmin);
    submitPicked(*w, QString(), QStringLiteral("c"), QStringLiteral("c"));
    pickAndChooseLevel(*w, QStringLiteral("院长"), kDoctor);
    submitPicked(*w, QStringLiteral("admin-pw"), QStringLiteral("p"), QStringLiteral("p"));
    // After the demotion the window treats 院长 as a 医师: the delete is refused and the level box is
    // disabled, without the window being reopened.
    remove(*w, QStringLiteral("李医生"));
    EXPECT_EQ(prompter.messages(), texts({"修改成功。", "修改成功。", kOnlyAdmin}));
    EXPECT_EQ(row(QStringLiteral("院长")).level, kDoctor);
    EXPECT_EQ(row(QStringLiteral("王主任")).level, kAdmin);
    EXPECT_FALSE(levelBox(*w)->isEnabled());
}

TEST_F(UserAdminTest, LastUserRowIsNoUser)
{
    createWard();
    const QList<UserRow> before = rows();
    auto w = signedIn(QStringLiteral("院长"));
    // Adding or deleting the reserved row both get kReserved and change nothing.
    submit(*w, kLastUserRow, kAdmin, QString(), QStringLiteral("x"), QStringLiteral("x"));
    remove(*w, kLastUserRow);
    EXPECT_EQ(prompter.messages(), texts({kReserved, kReserved}));
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(treeNames(*w).contains(kLastUserRow));
}

TEST_F(UserAdminTest, NamesWithQuotesAndSqlAreJustNames)
{
    createWard();
    auto w = signedIn(QStringLiteral("院长"));
    // These names look like SQL fragments, and each must be stored exactly as typed; the quote in
    // the password must be kept too.
    const QStringList odd = {QStringLiteral("O'Neil"), QStringLiteral("x'); DROP TABLE 用户; --"),
                             QStringLiteral("' OR '1'='1"), QStringLiteral("李医生' --")};
    for (const QString &name : odd) {
        SCOPED_TRACE(name.toStdString());
        prompter.clear();
        submit(*w, name, kDoctor, QString(), QStringLiteral("p'1"), QStringLiteral("p'1"));
        EXPECT_EQ(prompter.messages(), texts({"新添加用户成功。"}));
        EXPECT_EQ(row(name).name, name);
        EXPECT_TRUE(VerifyPassword(row(name).password, QStringLiteral("p'1")));
    }
    // The other rows are untouched by any of them.
    EXPECT_EQ(rows().size(), 4 + odd.size());
    EXPECT_TRUE(VerifyPassword(row(QStringLiteral("李医生")).password, QStringLiteral("doc-pw")));

    prompter.clear();
    pickAndChooseLevel(*w, QStringLiteral("O'Neil"), kChief);
    submitPicked(*w, QString(), QStringLiteral("q"), QStringLiteral("q"));
    remove(*w, QStringLiteral("' OR '1'='1"));
    // The deletion message embeds the name exactly as typed.
    EXPECT_EQ(prompter.messages(), texts({"修改成功。", "删除用户' OR '1'='1成功。"}));
    EXPECT_EQ(row(QStringLiteral("O'Neil")).level, kChief);
    EXPECT_EQ(rows().size(), 3 + odd.size());
}

TEST_F(UserAdminTest, NoClearPasswordReachesTheFile)
{
    install();
    const QStringList passwords = {QStringLiteral("FirstSecret"), QStringLiteral("SecondSecret"),
                                   QStringLiteral("ThirdSecret"), QStringLiteral("中文口令甲乙")};
    {
        auto w = beforeSignIn();
        // Before sign-in, the first submit adds 院长 and the second changes his own password, given
        // the old one.
        submit(*w, QStringLiteral("院长"), kAdmin, QString(), passwords[0], passwords[0]);
        submit(*w, QStringLiteral("院长"), kAdmin, passwords[0], passwords[1], passwords[1]);
    }
    {
        auto w = signedIn(QStringLiteral("院长"));
        // Signed in, 院长 adds 甲 and then resets his password; for another user an administrator
        // needs no old password.
        submit(*w, QStringLiteral("甲"), kDoctor, QString(), passwords[2], passwords[2]);
        submit(*w, QStringLiteral("甲"), kDoctor, QString(), passwords[3], passwords[3]);
    }
    EXPECT_EQ(prompter.messages(), texts({"新添加用户成功。", "修改成功。", "新添加用户成功。", "修改成功。"}));
    for (const UserRow &r : rows()) {
        if (r.name != kLastUserRow) {
            // Every row except the last-user row must hold a hash.
            EXPECT_TRUE(IsPasswordHash(r.password)) << r.name.toStdString();
        }
    }
    const QByteArray bytes = fileBytes();
    ASSERT_FALSE(bytes.isEmpty());
    // The name is found in the raw bytes, which shows that UTF-8 text in the file is visible to
    // this search, so finding no password means something.
    EXPECT_TRUE(bytes.contains(QStringLiteral("院长").toUtf8()));
    for (const QString &password : passwords)
        EXPECT_FALSE(bytes.contains(password.toUtf8())) << password.toStdString();
}

// No mbk.mdb exists. The mismatch check still comes first, and the matching add then fails without
// creating the file.
TEST_F(UserAdminTest, WithoutUserFileAddingFailsAfterTheChecks)
{
    auto w = beforeSignIn();
    EXPECT_EQ(treeNames(*w), QStringList());
    submit(*w, QStringLiteral("张三"), kAdmin, QString(), QStringLiteral("a"), QStringLiteral("b"));
    submit(*w, QStringLiteral("张三"), kAdmin, QString(), QStringLiteral("a"), QStringLiteral("a"));
    EXPECT_EQ(prompter.messages(), texts({kMismatch, "新添加用户失败。"}));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("mbk.mdb"))));
}

TEST_F(UserAdminTest, MenuCommandOpensTheWindowModally)
{
    createWard();
    values.currentUserName = QStringLiteral("院长");
    QStringList shown;
    // Queued before the call, the timer fires inside the dialog's own modal loop. It reads the
    // tree and presses 取消 to end that loop; with no modal widget up it does nothing and shown
    // stays empty.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<UserAdminWindow *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = treeNames(*dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("按钮2"))->click();
    });
    // The command gets no parent window and takes the signed-in name from the values.
    OnMenuUserPasswords(nullptr, values);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("院长"), QStringLiteral("王主任"), QStringLiteral("李医生")}));
}

TEST_F(UserAdminTest, PasswordChangeOfATypedNameKeepsTheLevelAndEmptiesEveryBox)
{
    createWard();
    auto w = signedIn(QStringLiteral("院长"));
    // The level box shows "超级管理员" (the first item) while 李医生 is typed, not picked.
    ASSERT_EQ(levelBox(*w)->currentText(), kAdmin);
    // "kept?" is not 李医生's password, yet the change succeeds, because the old password is not
    // checked when an administrator changes another user. The level stays 医师 because the
    // administrator level was only shown.
    submit(*w, QStringLiteral("李医生"), kAdmin, QStringLiteral("kept?"), QStringLiteral("new-pw"),
           QStringLiteral("new-pw"));
    EXPECT_EQ(prompter.messages(), texts({"修改成功。"}));
    EXPECT_EQ(row(QStringLiteral("李医生")).level, kDoctor);
    EXPECT_TRUE(VerifyPassword(row(QStringLiteral("李医生")).password, QStringLiteral("new-pw")));
    for (const char *box : {"编辑框4", "编辑框1", "编辑框2"})
        EXPECT_EQ(edit(*w, box)->text(), QString()) << box;

    // Picked in the tree but no level chosen: the level stays too.
    prompter.clear();
    tree(*w)->setCurrentItem(tree(*w)->findItems(QStringLiteral("王主任"), Qt::MatchExactly).first());
    levelBox(*w)->setCurrentText(kAdmin); // shown, not chosen by the user
    submitPicked(*w, QString(), QStringLiteral("c2"), QStringLiteral("c2"));
    EXPECT_EQ(prompter.messages(), texts({"修改成功。"}));
    // Picked in the tree but with no level chosen, 王主任 keeps 主任.
    EXPECT_EQ(row(QStringLiteral("王主任")).level, kChief);

    // A level chosen for one user does not follow the name box to another.
    prompter.clear();
    // The level chosen for 王主任 ends up applying to nobody. The name box then changes to 李医生, whose
    // level is kept, and 王主任 stays 主任.
    pickAndChooseLevel(*w, QStringLiteral("王主任"), kAdmin);
    edit(*w, "编辑框3")->setText(QStringLiteral("李医生"));
    submitPicked(*w, QString(), QStringLiteral("d2"), QStringLiteral("d2"));
    EXPECT_EQ(prompter.messages(), texts({"修改成功。"}));
    EXPECT_EQ(row(QStringLiteral("李医生")).level, kDoctor);
    EXPECT_EQ(row(QStringLiteral("王主任")).level, kChief);
}

TEST_F(UserAdminTest, DeleteEmptiesThePasswordBoxes)
{
    createWard();
    auto w = signedIn(QStringLiteral("院长"));
    edit(*w, "编辑框4")->setText(QStringLiteral("a"));
    edit(*w, "编辑框1")->setText(QStringLiteral("b"));
    edit(*w, "编辑框2")->setText(QStringLiteral("b"));
    // A delete empties all three password boxes, though their text plays no part in it.
    remove(*w, QStringLiteral("李医生"));
    EXPECT_EQ(prompter.messages(), texts({"删除用户李医生成功。"}));
    for (const char *box : {"编辑框4", "编辑框1", "编辑框2"})
        EXPECT_EQ(edit(*w, box)->text(), QString()) << box;
}

TEST_F(UserAdminTest, FirstStartDoctorIsOfferedAtRegistrationAndHisPatientIsListed)
{
    install(); // 用户 holds only its last-user row, 主管医生 nothing
    {
        auto w = beforeSignIn();
        // The first user is added before sign-in; the next window signs in as him to add a doctor.
        submit(*w, QStringLiteral("张医生"), kAdmin, QString(), QStringLiteral("pw"), QStringLiteral("pw"));
    }
    {
        auto w = signedIn(QStringLiteral("张医生"));
        submit(*w, QStringLiteral("李医生"), kDoctor, QString(), QStringLiteral("pw2"), QStringLiteral("pw2"));
    }
    EXPECT_EQ(prompter.messages(), texts({"新添加用户成功。", "新添加用户成功。"}));

    prompter.clear();
    values.hospitalName = QStringLiteral("仁和医院");
    bool western = false;
    PatientRegisterHooks hooks;
    // The hook writes nothing and reports success, so the registration does not depend on writing
    // an admission record. The format flag points at false.
    hooks.writeAdmissionRecord = [](const AdmissionRecordFill &, QString *) { return true; };
    hooks.useWesternAdmissionFormat = &western;
    PatientRegisterWindow registration(values, std::move(hooks));
    auto *doctor = registration.findChild<QComboBox *>(QStringLiteral("组合框3"));
    // The doctor box lists exactly the two users in stored order, without the last-user row.
    ASSERT_EQ(doctor->count(), 2);
    EXPECT_EQ(doctor->itemText(0), QStringLiteral("张医生"));
    EXPECT_EQ(doctor->itemText(1), QStringLiteral("李医生"));
    doctor->setCurrentIndex(1);
    const auto set = [&](const char *name, const QString &text) {
        registration.findChild<QLineEdit *>(QString::fromUtf8(name))->setText(text);
    };
    set("编辑框1", QStringLiteral("赵六"));
    set("编辑框2", QStringLiteral("45"));
    set("编辑框5", QStringLiteral("3"));
    set("编辑框3", QStringLiteral("1004"));
    registration.findChild<QPushButton *>(QStringLiteral("登记按钮"))->click();
    EXPECT_EQ(prompter.messages(), texts({"病人登记成功"}));

    // The doctor box of the main window lists the users; under one of them the patient is listed.
    const QStringList filterNames = DoctorFilterNames(dir.path(), QString());
    // The main window's doctor filter gives the same two users.
    EXPECT_EQ(filterNames, (QStringList{QStringLiteral("张医生"), QStringLiteral("李医生")}));
    DbConnection connection;
    ASSERT_EQ(DbConnectAccess(connection, dir.file(QStringLiteral("库.mdb")), QString()), 1);
    RecordSet list;
    DbSetConnection(list, connection);
    ASSERT_EQ(DbOpenTable(list, PatientTableName(PatientState::InHospital)), 1);
    // Filtering the in-hospital table by 李医生 finds exactly one patient, the 赵六 just registered.
    ASSERT_EQ(DbSetFilter(list, DoctorFilter(false, QStringLiteral("李医生"))), 1);
    ASSERT_EQ(recordCount(list), 1);
    QString name;
    DbReadText(list, QStringLiteral("姓名"), name);
    EXPECT_EQ(name, QStringLiteral("赵六"));
}

// A name given for a new user, and what becomes of it.
struct NewNameCase {
    const char *name;
    const char16_t *typed;
    const char *message;
    const char16_t *stored; // the new row's name, or nullptr when nothing may be written
};

// Makes gtest print the case's name rather than the struct's raw bytes.
void PrintTo(const NewNameCase &c, std::ostream *os) { *os << c.name; }

class NewUserNameTest : public UserAdminTest, public ::testing::WithParamInterface<NewNameCase> {};

TEST_P(NewUserNameTest, NamesAreTrimmedAndLookAlikesRefused)
{
    createWard();
    addUser(QStringLiteral("孙医生 "), QStringLiteral("s"), kDoctor); // an old name with a space of its own
    // zhang is the stored name that the case-folding and full-width cases below collide with.
    addUser(QStringLiteral("zhang"), QStringLiteral("z"), kDoctor);
    const QList<UserRow> before = rows();
    auto w = signedIn(QStringLiteral("院长"));
    const NewNameCase &c = GetParam();
    submit(*w, QString::fromUtf16(c.typed), kChief, QString(), QStringLiteral("pw"), QStringLiteral("pw"));
    EXPECT_EQ(prompter.messages(), texts({c.message}));
    // On success exactly one row is appended at the end, with the chosen level and the name as
    // stored.
    if (c.stored) {
        EXPECT_EQ(rows().size(), before.size() + 1);
        EXPECT_EQ(rows().last().name, QString::fromUtf16(c.stored));
        EXPECT_EQ(rows().last().level, kChief);
    } else {
        EXPECT_EQ(rows(), before);
    }
}


// Ordinary and ideographic spaces around a new name are trimmed. Stored names are compared trimmed
// as well, so a stored "孙医生 " blocks 孙医生. Case, full-width letters and a trailing no-break space
// do not make a new name either. Tab, bell, line feed and the zero-width space count as control
// characters. A name of spaces trims to empty and gets the mismatch message. A full-width digit
// after an unused name is stored as typed.
INSTANTIATE_TEST_SUITE_P(
    Names, NewUserNameTest,
    ::testing::Values(NewNameCase{"spaces_around_are_trimmed", u"  赵医生 ", "新添加用户成功。", u"赵医生"},
                      NewNameCase{"ideographic_space_is_trimmed", u"赵医生\u3000", "新添加用户成功。", u"赵医生"},
                      NewNameCase{"equal_to_an_old_name_once_trimmed", u"孙医生", kDuplicate, nullptr},
                      NewNameCase{"old_name_with_another_space", u"孙医生  ", kDuplicate, nullptr},
                      NewNameCase{"tab_inside", u"赵\t医生", kControl, nullptr},
                      NewNameCase{"bell", u"赵医生\a", kControl, nullptr},
                      NewNameCase{"line_feed_inside", u"赵\n医生", kControl, nullptr},
                      NewNameCase{"zero_width_space", u"李\u200b医生", kControl, nullptr},
                      NewNameCase{"only_spaces", u"   ", kMismatch, nullptr},
                      NewNameCase{"trailing_space_after_a_user", u"李医生 ", kDuplicate, nullptr},
                      NewNameCase{"ideographic_space_after_a_user", u"李医生\u3000", kDuplicate, nullptr},
                      NewNameCase{"no_break_space_after_a_user", u"李医生\u00a0", kDuplicate, nullptr},
                      NewNameCase{"other_case", u"ZHANG", kDuplicate, nullptr},
                      NewNameCase{"mixed_case_and_space", u"Zhang ", kDuplicate, nullptr},
                      NewNameCase{"full_width_letters", u"\uff5a\uff48\uff41\uff4e\uff47", kDuplicate, nullptr},
                      NewNameCase{"full_width_digit", u"赵医生\uff11", "新添加用户成功。", u"赵医生\uff11"},
                      NewNameCase{"another_name_is_no_look_alike", u"zhang2", "新添加用户成功。", u"zhang2"}),
    [](const ::testing::TestParamInfo<NewNameCase> &info) { return std::string(info.param.name); });

TEST_F(UserAdminTest, LookAlikeOfAStoredNameIsRefusedNeverTurnedIntoAChange)
{
    createWard();
    const QList<UserRow> before = rows();
    auto w = signedIn(QStringLiteral("院长"));
    // An administrator resets other users' passwords without the old one: a look-alike name must
    // not reach 李医生's row that way.
    submit(*w, QStringLiteral(" 李医生 "), kAdmin, QString(), QStringLiteral("n"), QStringLiteral("n"));
    submit(*w, QStringLiteral("李医生\u00a0"), kAdmin, QString(), QStringLiteral("n"), QStringLiteral("n"));
    // Both look-alikes are refused as duplicates, and no password change is made for 李医生.
    EXPECT_EQ(prompter.messages(), texts({kDuplicate, kDuplicate}));
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(VerifyPassword(row(QStringLiteral("李医生")).password, QStringLiteral("doc-pw")));

    // Deleting names one user; the stray spaces there change nothing else.
    prompter.clear();
    remove(*w, QStringLiteral("王主任 "));
    // The delete trims its name, so "王主任 " removes 王主任, and the message shows the trimmed name.
    EXPECT_EQ(prompter.messages(), texts({"删除用户王主任成功。"}));
    EXPECT_EQ(names(), (QStringList{kLastUserRow, QStringLiteral("院长"), QStringLiteral("李医生")}));
}

TEST_F(UserAdminTest, LevelChangeWithEmptyPasswordBoxesKeepsThePassword)
{
    createWard();
    auto w = signedIn(QStringLiteral("院长"));
    // A level chosen with every password box empty changes only the level. The password is not
    // replaced by an empty one.
    pickAndChooseLevel(*w, QStringLiteral("李医生"), kChief);
    submitPicked(*w, QString(), QString(), QString());
    EXPECT_EQ(prompter.messages(), texts({"修改成功。"}));
    EXPECT_EQ(row(QStringLiteral("李医生")).level, kChief);
    EXPECT_TRUE(VerifyPassword(row(QStringLiteral("李医生")).password, QStringLiteral("doc-pw")));
    EXPECT_FALSE(VerifyPassword(row(QStringLiteral("李医生")).password, QString()));

    // Nothing typed and no level chosen: nothing to change, and nothing is written.
    prompter.clear();
    const QList<UserRow> before = rows();
    submit(*w, QStringLiteral("王主任"), kAdmin, QString(), QString(), QString());
    submit(*w, QStringLiteral("院长"), kAdmin, QStringLiteral("admin-pw"), QString(), QString());
    // With no new password and no level chosen, even with the right old password, both submits get
    // kNothingToChange and write nothing.
    EXPECT_EQ(prompter.messages(), texts({kNothingToChange, kNothingToChange}));
    EXPECT_EQ(rows(), before);

    // His own password, changed by a user without rights over levels, keeps his level too.
    prompter.clear();
    // A second window opens while the first is still alive. Both share the fixture's values, which
    // now name 李医生 as signed in.
    auto own = signedIn(QStringLiteral("李医生"));
    submit(*own, QStringLiteral("李医生"), kDoctor, QStringLiteral("doc-pw"), QStringLiteral("mine"),
           QStringLiteral("mine"));
    EXPECT_EQ(prompter.messages(), texts({"修改成功。"}));
    // His level stays 主任, as set above, though submit passed 医师: the box is disabled for him, so
    // it was not set.
    EXPECT_EQ(row(QStringLiteral("李医生")).level, kChief);
    EXPECT_TRUE(VerifyPassword(row(QStringLiteral("李医生")).password, QStringLiteral("mine")));
}

TEST_F(UserAdminTest, LevelBoxLeavesTheOldPasswordBoxUncovered)
{
    createWard();
    auto w = signedIn(QStringLiteral("院长"));
    // The level box may not overlap any edit box, including the old-password box just below it.
    const QRect level = levelBox(*w)->geometry();
    for (const char *box : {"编辑框4", "编辑框1", "编辑框2"})
        EXPECT_FALSE(level.intersects(edit(*w, box)->geometry())) << box;
    EXPECT_FALSE(level.intersects(edit(*w, "编辑框3")->geometry()));
}

} // namespace
