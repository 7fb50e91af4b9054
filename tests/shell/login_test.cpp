/*
 * Drives LoginWindow with synthetic Qt mouse and key events, then checks three things: the
 * ProgramValues it fills, the messages and questions recorded by ScriptedPrompter, and the rows
 * left in the mbk.mdb user table and the 库.mdb settings table. Each test gets a fresh LoginTest
 * fixture with its own TestRunDir. It either builds a real installation with install() and appends
 * users with addUser(), or builds bare tables with createUserTable() and createSettingsTable().
 * openLogin() hands the window a callback in place of the main window; the callback counts
 * openings and closes the login, so mainWindowsOpened shows whether a sign-in succeeded. The
 * parameterised suites vary how focus reaches the password box, how the next user enters a name,
 * and how a database file is damaged at start.
 */
#include "database.h"
#include "loginwindow.h"
#include "passwords.h"
#include "programvalues.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "testrundir.h"
#include "usertable.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <memory>

using namespace corvalen;
using corvalen::test::ScriptedPrompter;
using corvalen::test::TestRunDir;
using corvalen::test::FindUserRow;
using corvalen::test::kLastUserRow;
using corvalen::test::ReadUserRows;
using corvalen::test::UserRow;

namespace {

// Delivers a left-button press and then a release at local point (3, 3) through sendEvent. The
// widget gets both synchronously, with no event loop. The release carries Qt::NoButton as the
// button state because nothing is held once the button is up.
void pressLeft(QWidget *widget)
{
    const QPointF at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Sends one KeyPress per QChar with key code 0 and the character as the event text, so a line edit
// inserts it as if typed; no KeyRelease follows. Iterating QChar splits characters outside the BMP
// into two events; every string used here is inside the BMP.
void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &key);
    }
}

/** A run directory with the users table of mbk.mdb and the settings table of 库.mdb. */
class LoginTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Quit-on-last-window is switched off because the
    // openLogin() callback closes the login window; otherwise the application could quit between
    // tests.
    static void SetUpTestSuite()
    {
        SetPasswordHashLimits(PasswordHashLimits::minimum());
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // A fatal failure here stops the test before its body runs. values keeps raw pointers to
    // settings and prompter, which stay valid because they are fixture members that outlive every
    // window a test opens.
    void SetUp() override
    {
        ASSERT_TRUE(dir->isValid());
        values.runDirectory = dir->path();
        values.settings = &settings;
        values.prompter = &prompter;
    }

    /** Starts over in a new, empty run directory. */
    void freshRunDir()
    {
        // values.runDirectory is reset as well, because it still holds the previous directory's
        // path.
        dir = std::make_unique<TestRunDir>();
        values.runDirectory = dir->path();
    }

    // Builds mbk.mdb with only the four columns and exactly the given rows, with no last-user row
    // unless the caller passes one. An empty list leaves a table with no rows. A fatal ASSERT
    // inside this void helper returns only from the helper, not from the test.
    void createUserTable(const QList<UserRow> &rows)
    {
        DbConnection db;
        // DbConnectOrCreate reports success as 1, which is why every connect in this fixture is
        // compared with 1 rather than tested as a bool.
        ASSERT_EQ(DbConnectOrCreate(db, dir->file(QStringLiteral("mbk.mdb")), settings.databasePassword), 1);
        ASSERT_TRUE(DbExecute(db, QStringLiteral("CREATE TABLE 用户 (用户 TEXT, 密码 TEXT, 级别 TEXT, 密码记忆 INTEGER)")));
        for (const UserRow &row : rows)
            insertRow(db, row);
    }

    // Appends a row, so users added after install() follow the last-user row. It stores
    // HashPassword(password), the same hashed form the window later copies into
    // values.userPassword. remember defaults to false, so a user has no remembered password unless
    // a test asks for one.
    void addUser(const QString &name, const QString &password, const QString &level = QStringLiteral("医师"),
                 bool remember = false)
    {
        DbConnection db;
        ASSERT_EQ(DbConnectAccess(db, dir->file(QStringLiteral("mbk.mdb")), settings.databasePassword), 1);
        insertRow(db, {name, HashPassword(password), level, remember});
    }

    // Binds the four values positionally to the ? markers. The remember flag is stored as the
    // integer 1 or 0 in 密码记忆, matching the column's INTEGER type.
    static void insertRow(DbConnection &db, const UserRow &row)
    {
        ASSERT_TRUE(DbExecute(db, QStringLiteral("INSERT INTO 用户 (用户, 密码, 级别, 密码记忆) VALUES (?, ?, ?, ?)"),
                              {row.name, row.password, row.level, row.remember ? 1 : 0}));
    }

    // Creates 库.mdb holding a one-column 备份 table with a single row, the hospital name, as an
    // installation would have.
    void createSettingsTable(const QString &hospitalName)
    {
        DbConnection db;
        ASSERT_EQ(DbConnectOrCreate(db, dir->file(QStringLiteral("库.mdb")), settings.databasePassword), 1);
        ASSERT_TRUE(DbExecute(db, QStringLiteral("CREATE TABLE 备份 (医院名称 TEXT)")));
        ASSERT_TRUE(DbExecute(db, QStringLiteral("INSERT INTO 备份 (医院名称) VALUES (?)"), {hospitalName}));
    }

    /** A real installation (the last-user row first, an empty hospital name), then the test's data. */
    void install(const QString &lastUser = {}, const QString &hospitalName = QStringLiteral("第一人民医院"))
    {
        // On failure the installer's own error text is streamed into the assertion message.
        ASSERT_TRUE(dir->install(settings.databasePassword)) << dir->installError().toStdString();
        DbConnection users;
        ASSERT_EQ(DbConnectAccess(users, dir->file(QStringLiteral("mbk.mdb")), settings.databasePassword), 1);
        // The last-user row is found by its name kLastUserRow, and its 级别 column holds the name of
        // the last user to sign in, not a level. Passing an empty string therefore means nobody
        // signed in before.
        ASSERT_TRUE(DbExecute(users, QStringLiteral("UPDATE 用户 SET 级别 = ? WHERE 用户 = ?"), {lastUser, kLastUserRow}));
        DbConnection ward;
        ASSERT_EQ(DbConnectAccess(ward, dir->file(QStringLiteral("库.mdb")), settings.databasePassword), 1);
        // No WHERE clause, so every row of 备份 gets the name; the installation is expected to hold
        // one.
        ASSERT_TRUE(DbExecute(ward, QStringLiteral("UPDATE 备份 SET 医院名称 = ?"), {hospitalName}));
    }

    // Reads every row, the last-user row included. Tests compare the whole list before and after
    // an action to show that nothing was written.
    QList<UserRow> userRows()
    {
        return ReadUserRows(dir->file(QStringLiteral("mbk.mdb")), settings.databasePassword);
    }

    // Rereads the file on each call, so it sees writes the window has made since the previous
    // call.
    UserRow userRow(const QString &name) { return FindUserRow(userRows(), name); }

    QString storedHospitalName()
    {
        DbConnection db;
        RecordSet set;
        QString name = QStringLiteral("<none>");
        if (DbConnectAccess(db, dir->file(QStringLiteral("库.mdb")), settings.databasePassword) == 1) {
            DbSetConnection(set, db);
            DbOpenTable(set, QStringLiteral("备份"));
            DbReadText(set, QStringLiteral("医院名称"), name);
        }
        return name;
    }

    // The callback stands in for opening the main window. It checks that it got the fixture's own
    // ProgramValues object (by address), counts the opening and closes the login window, so a
    // successful sign-in leaves the window hidden. The window is shown so that visibility and
    // focus behave as on screen.
    std::unique_ptr<LoginWindow> openLogin()
    {
        auto window = std::make_unique<LoginWindow>(values, [this](ProgramValues &v, QWidget &login) {
            ++mainWindowsOpened;
            EXPECT_EQ(&v, &values);
            login.close();
        });
        window->show();
        return window;
    }

    // The controls are found by object name. findChild returns nullptr when no child has that
    // name, so a renamed control shows up as a null dereference or a failed ASSERT_NE.
    static QComboBox *userBox(LoginWindow &w) { return w.findChild<QComboBox *>(QStringLiteral("组合框1")); }
    static QLineEdit *passwordBox(LoginWindow &w) { return w.findChild<QLineEdit *>(QStringLiteral("编辑框1")); }
    static QCheckBox *rememberBox(LoginWindow &w) { return w.findChild<QCheckBox *>(QStringLiteral("选择框1")); }
    // Takes a UTF-8 narrow literal because the test tables and calls spell button names as char
    // strings.
    static QPushButton *button(LoginWindow &w, const char *name)
    {
        return w.findChild<QPushButton *>(QString::fromUtf8(name));
    }
    // Lists the drop-down entries only; the edit text shown in the box is not one of them unless
    // it matches an item.
    static QStringList listed(LoginWindow &w)
    {
        QStringList names;
        for (int i = 0; i < userBox(w)->count(); ++i)
            names << userBox(w)->itemText(i);
        return names;
    }
    // The palette's Text role is the colour the window sets. Tests compare it with light grey
    // (192, 192, 192) for the untouched design state and with black after a press.
    static QColor textColour(QWidget *widget) { return widget->palette().color(QPalette::Text); }
    /** The password box is empty and shows its design text "用户密码" as the placeholder. */
    static bool showsPlaceholder(LoginWindow &w)
    {
        // All three must hold: no text, the design placeholder, and Password echo. An unmasked
        // empty box, or one showing a remembered mask, does not count.
        return passwordBox(w)->text().isEmpty() && passwordBox(w)->placeholderText() == QStringLiteral("用户密码")
               && passwordBox(w)->echoMode() == QLineEdit::Password;
    }

    /** Types a name and a password the way a user does, then presses "确  定". */
    void signIn(LoginWindow &w, const QString &name, const QString &password, bool remember = false)
    {
        // The press comes first because pressing into the box empties it, so the typed name
        // replaces any preselected name instead of being appended to it.
        pressLeft(userBox(w)->lineEdit());
        typeInto(userBox(w)->lineEdit(), name);
        pressLeft(passwordBox(w));
        typeInto(passwordBox(w), password);
        // The tick is set directly, without a click, so it reflects the caller's choice whatever
        // name handling did to it just before.
        rememberBox(w)->setChecked(remember);
        // click() emits clicked synchronously, so the whole sign-in, including the openLogin()
        // callback, has finished when this returns.
        button(w, "按钮1")->click();
    }

    // Each test's fixture makes a new run directory; freshRunDir() replaces it when a test loops
    // over several setups.
    std::unique_ptr<TestRunDir> dir = std::make_unique<TestRunDir>();
    Settings settings;
    ScriptedPrompter prompter;
    ProgramValues values;
    // Counts main-window openings across every window a test opens. Tests that open several
    // windows expect it to rise by one per successful sign-in.
    int mainWindowsOpened = 0;
};

TEST_F(LoginTest, WindowHasItsControlsInPlace)
{
    install();
    auto w = openLogin();
    // A fixed size; equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(w->size(), QSize(473, 312));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    struct Control {
        const char *name;
        QRect geometry;
        const char *text;
    };
    // A nullptr text means the control's text is not compared. 编辑框1's "" requires the password box
    // to start with no text, its design words being only the placeholder.
    const Control controls[] = {
        {"组合框1", {80, 256, 104, 21}, nullptr},
        {"编辑框1", {182, 256, 96, 21}, ""},
        {"选择框1", {280, 260, 14, 14}, nullptr},
        {"透明标签4", {304, 260, 56, 16}, "记住密码"},
        {"按钮3", {48, 254, 32, 24}, "注册"},
        {"按钮1", {368, 254, 48, 24}, "确  定"},
        {"按钮2", {416, 254, 48, 24}, "取  消"},
    };
    // SCOPED_TRACE names the control in any failure. ASSERT_NE ends the test at the first control
    // that is absent, before geometry() is called on a null pointer.
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *control = w->findChild<QWidget *>(QString::fromUtf8(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.geometry);
        if (c.text) {
            EXPECT_EQ(control->property("text").toString(), QString::fromUtf8(c.text));
        }
    }
    EXPECT_TRUE(userBox(*w)->isEditable());
    // Its design text is a placeholder of an empty box that is in password entry from the start.
    EXPECT_EQ(passwordBox(*w)->placeholderText(), QStringLiteral("用户密码"));
    EXPECT_EQ(passwordBox(*w)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(textColour(passwordBox(*w)), QColor(192, 192, 192));
    EXPECT_EQ(passwordBox(*w)->palette().color(QPalette::PlaceholderText), QColor(192, 192, 192));
    // The background picture is checked on its own, apart from the window, because it is slightly
    // smaller than the window: 468 by 304 against 473 by 312.
    EXPECT_EQ(LoginBackgroundPicture().size(), QSize(468, 304));
}

TEST_F(LoginTest, NoUsersAsksToRegister)
{
    // A new installation holds only the last-user row; a table may also hold nothing at all.
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        // Each iteration starts in its own directory, so the second setup does not find the first
        // one's files.
        freshRunDir();
        if (installed)
            install(QStringLiteral("张三"));
        else
            createUserTable({});
        auto w = openLogin();
        EXPECT_EQ(userBox(*w)->currentText(), QStringLiteral("请先注册用户"));
        // The prompt is edit text only: the drop-down holds no entries.
        EXPECT_EQ(userBox(*w)->count(), 0);
    }
}

TEST_F(LoginTest, WithoutUserFileEverySignInIsAWrongName)
{
    // No install, so there is no mbk.mdb at all. Any name is then reported as a wrong name, never
    // as a wrong password.
    auto w = openLogin();
    EXPECT_EQ(userBox(*w)->currentText(), QStringLiteral("请先注册用户"));
    signIn(*w, QStringLiteral("张三"), QStringLiteral("pw"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("用户名错误。")});
    EXPECT_EQ(mainWindowsOpened, 0);
}

TEST_F(LoginTest, ListSkipsTheFirstRowWhateverItHolds)
{
    // The first row is the last-user row by its place; here it carries a user's name.
    createUserTable({{QStringLiteral("甲"), HashPassword(QStringLiteral("a")), QStringLiteral("医师"), false},
                     {QStringLiteral("乙"), HashPassword(QStringLiteral("b")), QStringLiteral("主任"), false},
                     {QStringLiteral("丙"), HashPassword(QStringLiteral("c")), QStringLiteral("医师"), false}});
    auto w = openLogin();
    // 甲 is left out because it sits in the first row, even though it looks like an ordinary user.
    EXPECT_EQ(listed(*w), (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
    // No last-user row: nothing is preselected.
    EXPECT_EQ(userBox(*w)->currentText(), QStringLiteral("用户名"));
    EXPECT_TRUE(showsPlaceholder(*w));
}

TEST_F(LoginTest, LastUserIsPreselected)
{
    struct Case {
        const char *lastUser;
        const char *userBoxText;
    };
    // Three cases: a listed user; an empty last user, which leaves the box empty; and a name that
    // has no row, which is still shown as it is stored.
    const Case cases[] = {{"李四", "李四"}, {"", ""}, {"已删除的人", "已删除的人"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastUser);
        freshRunDir();
        install(QString::fromUtf8(c.lastUser));
        addUser(QStringLiteral("李四"), QStringLiteral("pw"));
        auto w = openLogin();
        EXPECT_EQ(listed(*w), QStringList{QStringLiteral("李四")});
        EXPECT_EQ(userBox(*w)->currentText(), QString::fromUtf8(c.userBoxText));
        EXPECT_TRUE(showsPlaceholder(*w));
        EXPECT_EQ(textColour(passwordBox(*w)), QColor(192, 192, 192));
        // The user was added with remember false, so no mask appears even when he is preselected.
        EXPECT_FALSE(w->showsRememberedPassword());
    }
}

TEST_F(LoginTest, PressingIntoTheBoxesEmptiesThem)
{
    install();
    addUser(QStringLiteral("张三"), QStringLiteral("pw"));
    auto w = openLogin();
    // setEditText puts a name in without any press, so the following press is the only thing that
    // can empty it.
    userBox(*w)->setEditText(QStringLiteral("张三"));
    pressLeft(userBox(*w)->lineEdit());
    EXPECT_EQ(userBox(*w)->currentText(), QString());
    EXPECT_EQ(textColour(userBox(*w)->lineEdit()), QColor(Qt::black));

    pressLeft(passwordBox(*w));
    EXPECT_EQ(passwordBox(*w)->text(), QString());
    EXPECT_EQ(textColour(passwordBox(*w)), QColor(Qt::black));
    // The press empties the password box but leaves it in Password echo.
    EXPECT_EQ(passwordBox(*w)->echoMode(), QLineEdit::Password);
}

TEST_F(LoginTest, TypedNameSignsInAndIsRemembered)
{
    install();
    addUser(QStringLiteral("张三"), QStringLiteral("pw1"), QStringLiteral("主任"));
    auto w = openLogin();
    // Added after the window was created: not in the list, but typing the name works.
    addUser(QStringLiteral("新医生"), QStringLiteral("新密码"), QStringLiteral("医师"));
    EXPECT_EQ(listed(*w), QStringList{QStringLiteral("张三")});

    signIn(*w, QStringLiteral("新医生"), QStringLiteral("新密码"), true);
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(mainWindowsOpened, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(values.currentUserName, QStringLiteral("新医生"));
    EXPECT_EQ(values.userLevel, QStringLiteral("医师"));
    // The hospital name comes from the 库.mdb row written by install().
    EXPECT_EQ(values.hospitalName, QStringLiteral("第一人民医院"));
    // The program-wide password value is the stored hash, never what was typed.
    EXPECT_TRUE(IsPasswordHash(values.userPassword));
    EXPECT_EQ(values.userPassword, userRow(QStringLiteral("新医生")).password);
    // A successful sign-in stores the signed-in name in the last-user row's 级别 column.
    EXPECT_EQ(userRow(kLastUserRow).level, QStringLiteral("新医生"));
    EXPECT_TRUE(userRow(QStringLiteral("新医生")).remember);
    // Only the user who signed in gets his remember flag set; other rows keep theirs.
    EXPECT_FALSE(userRow(QStringLiteral("张三")).remember);
}

TEST_F(LoginTest, FailedSignInWritesNothingAndMayBeRetried)
{
    install(QStringLiteral("张三"));
    addUser(QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("主任"));
    // Names and passwords containing quotes, together with the SQL-like cases below, are treated
    // as plain text and either fail cleanly or, at the end, sign in.
    addUser(QStringLiteral("O'Brien"), QStringLiteral("it's"), QStringLiteral("医师"));
    struct Case {
        const char *name;
        const char *password;
        const char *message;
    };
    const Case cases[] = {
        {"张三", "wrong", "用户名或密码错误！"},
        {"张三", "", "用户名或密码错误！"},
        {"张三", "PW", "用户名或密码错误！"},
        {"张三", "' OR '1'='1", "用户名或密码错误！"},
        {"O'Brien", "its", "用户名或密码错误！"},
        {"无此人", "pw", "用户名错误。"},
        {"", "pw", "用户名错误。"},
        {"x' OR '1'='1", "pw", "用户名错误。"},
        {"张三' --", "pw", "用户名错误。"},
        // The last-user row has no password and is no user.
        {"退出记录", "", "用户名错误。"},
        {"退出记录", "张三", "用户名错误。"},
    };
    // Snapshot of every row. After each failed attempt the table must still equal it, even though
    // remember is ticked, so a failure writes nothing.
    const QList<UserRow> before = userRows();
    auto w = openLogin();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.password);
        // Cleared per case so that messages() holds only this attempt's single message.
        prompter.clear();
        signIn(*w, QString::fromUtf8(c.name), QString::fromUtf8(c.password), true);
        EXPECT_EQ(prompter.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(mainWindowsOpened, 0);
        EXPECT_EQ(userRows(), before);
        EXPECT_TRUE(values.currentUserName.isEmpty());
        EXPECT_TRUE(values.userLevel.isEmpty());
    }
    prompter.clear();
    // The correct quoted password still works after the failed attempts, and the quoted name is
    // stored as last user.
    signIn(*w, QStringLiteral("O'Brien"), QStringLiteral("it's"));
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(mainWindowsOpened, 1);
    EXPECT_EQ(values.currentUserName, QStringLiteral("O'Brien"));
    EXPECT_EQ(userRow(kLastUserRow).level, QStringLiteral("O'Brien"));
}

TEST_F(LoginTest, MissingLastUserRowStillSignsIn)
{
    // Without a last-user row, 甲 in the first row is taken as that row. The sign-in of 乙 then
    // reports 查找失败。 but still opens the main window.
    createUserTable({{QStringLiteral("甲"), HashPassword(QStringLiteral("a")), QStringLiteral("医师"), false},
                     {QStringLiteral("乙"), HashPassword(QStringLiteral("b")), QStringLiteral("主任"), false}});
    createSettingsTable(QStringLiteral("某医院"));
    auto w = openLogin();
    signIn(*w, QStringLiteral("乙"), QStringLiteral("b"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("查找失败。")});
    EXPECT_EQ(mainWindowsOpened, 1);
    EXPECT_EQ(values.currentUserName, QStringLiteral("乙"));
}

TEST_F(LoginTest, RememberedPasswordIsShownMaskedAndAccepted)
{
    install();
    addUser(QStringLiteral("张三"), QStringLiteral("secret"), QStringLiteral("主任"));
    {
        auto w = openLogin();
        signIn(*w, QStringLiteral("张三"), QStringLiteral("secret"), true);
        ASSERT_EQ(mainWindowsOpened, 1);
    }
    // values is cleared so that everything checked on the next window comes from that window and
    // not from the first sign-in.
    values.currentUserName.clear();
    values.userLevel.clear();
    values.userPassword.clear();
    values.hospitalName.clear();

    // Next start: the name and a masked password are there; the untouched mask signs in.
    auto second = openLogin();
    EXPECT_EQ(userBox(*second)->currentText(), QStringLiteral("张三"));
    EXPECT_EQ(passwordBox(*second)->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(passwordBox(*second)->text().isEmpty());
    EXPECT_FALSE(passwordBox(*second)->text().contains(QStringLiteral("secret")));
    EXPECT_TRUE(second->showsRememberedPassword());
    EXPECT_TRUE(rememberBox(*second)->isChecked());
    // The stored hash is already in values.userPassword when the window opens with the mask,
    // before any click.
    EXPECT_TRUE(IsPasswordHash(values.userPassword));
    // The untouched mask is accepted as the password without anything being typed.
    button(*second, "按钮1")->click();
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(mainWindowsOpened, 2);
    EXPECT_EQ(values.currentUserName, QStringLiteral("张三"));
    EXPECT_TRUE(userRow(QStringLiteral("张三")).remember);

    // Pressing into the box drops the mask: now the password must be typed.
    auto third = openLogin();
    ASSERT_TRUE(third->showsRememberedPassword());
    // A press into the box drops the mask for good. The empty box then fails, and the failure
    // empties the box, so the typed password that follows stands alone.
    pressLeft(passwordBox(*third));
    EXPECT_EQ(passwordBox(*third)->text(), QString());
    EXPECT_FALSE(third->showsRememberedPassword());
    button(*third, "按钮1")->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("用户名或密码错误！")});
    typeInto(passwordBox(*third), QStringLiteral("secret"));
    button(*third, "按钮1")->click();
    EXPECT_EQ(mainWindowsOpened, 3);
}

TEST_F(LoginTest, RememberedMaskServesOnlyItsUserAndHisCurrentPassword)
{
    install();
    addUser(QStringLiteral("张三"), QStringLiteral("secret"), QStringLiteral("主任"), true);
    addUser(QStringLiteral("李四"), QStringLiteral("other"), QStringLiteral("医师"));
    {
        DbConnection db;
        ASSERT_EQ(DbConnectAccess(db, dir->file(QStringLiteral("mbk.mdb")), QString()), 1);
        // Makes the remembered user the last user, so his name and mask are preset when the window
        // opens.
        ASSERT_TRUE(DbExecute(db, QStringLiteral("UPDATE 用户 SET 级别 = ? WHERE 用户 = ?"),
                              {QStringLiteral("张三"), kLastUserRow}));
    }

    // Another name typed beside the mask: the mask is no password of his.
    auto w = openLogin();
    ASSERT_TRUE(w->showsRememberedPassword());
    // Typing another user's name clears both the mask and the tick, so no remembered password can
    // be sent on another user's behalf.
    userBox(*w)->setEditText(QStringLiteral("李四"));
    // Another user's name takes the mask away with the tick: no dots stand for a password of his.
    EXPECT_FALSE(w->showsRememberedPassword());
    EXPECT_EQ(passwordBox(*w)->text(), QString());
    EXPECT_FALSE(rememberBox(*w)->isChecked());
    button(*w, "按钮1")->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("用户名或密码错误！")});

    // The password was changed since the mask was put in: the mask no longer stands for it.
    userBox(*w)->setEditText(QStringLiteral("张三"));
    {
        DbConnection db;
        ASSERT_EQ(DbConnectAccess(db, dir->file(QStringLiteral("mbk.mdb")), QString()), 1);
        // The stored hash changes while the window is open. A sign-in afterwards is checked
        // against the row as it is now, so it fails with the password error and opens no main
        // window.
        ASSERT_TRUE(DbExecute(db, QStringLiteral("UPDATE 用户 SET 密码 = ? WHERE 用户 = ?"),
                              {HashPassword(QStringLiteral("changed")), QStringLiteral("张三")}));
    }
    prompter.clear();
    button(*w, "按钮1")->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("用户名或密码错误！")});
    EXPECT_EQ(mainWindowsOpened, 0);
}

TEST_F(LoginTest, ChoosingAUserShowsHisRememberedPasswordOrThePlaceholder)
{
    install();
    addUser(QStringLiteral("张三"), QStringLiteral("secret"), QStringLiteral("主任"), true);
    addUser(QStringLiteral("李四"), QStringLiteral("other"), QStringLiteral("医师"), false);
    auto w = openLogin();
    QComboBox *box = userBox(*w);
    ASSERT_EQ(listed(*w), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));

    box->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choice, so the
    // signal is emitted by hand to act as a pick from the list.
    Q_EMIT box->activated(0);
    EXPECT_TRUE(w->showsRememberedPassword());
    EXPECT_EQ(passwordBox(*w)->echoMode(), QLineEdit::Password);
    // Putting the mask in keeps the box's colour (the design's light grey here).
    EXPECT_EQ(textColour(passwordBox(*w)), QColor(192, 192, 192));

    box->setCurrentIndex(1);
    Q_EMIT box->activated(1);
    EXPECT_FALSE(w->showsRememberedPassword());
    EXPECT_TRUE(showsPlaceholder(*w));
    EXPECT_EQ(textColour(passwordBox(*w)), QColor(192, 192, 192));
    // ... and putting the placeholder in keeps the entry mode.
    EXPECT_EQ(passwordBox(*w)->echoMode(), QLineEdit::Password);

    // The mask shown for the first user signs him in.
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    button(*w, "按钮1")->click();
    EXPECT_EQ(mainWindowsOpened, 1);
    EXPECT_EQ(values.currentUserName, QStringLiteral("张三"));
}

TEST_F(LoginTest, FirstUseAsksForTheHospitalName)
{
    struct Case {
        bool accepted;
        const char *answer;
        const char *stored;
    };
    // Three cases: accepted with a name, which is stored; cancelled; and accepted with an empty
    // answer. Both of the last two store an empty name.
    const Case cases[] = {{true, "第二人民医院", "第二人民医院"}, {false, "", ""}, {true, "", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        freshRunDir();
        values.hospitalName.clear();
        mainWindowsOpened = 0;
        // An empty hospital name in 库.mdb is what makes the window ask for one on sign-in.
        install(QString(), QString());
        addUser(QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("主任"));

        prompter.clear();
        // Queues the answer that the prompter gives to the next input question.
        prompter.inputAnswers.push_back({c.accepted, QString::fromUtf8(c.answer)});
        auto w = openLogin();
        signIn(*w, QStringLiteral("张三"), QStringLiteral("pw"));
        // Exactly two calls, the question and then a 填写成功 message, whatever the answer. ASSERT
        // stops the test before at(0) could be read out of range.
        ASSERT_EQ(prompter.calls.size(), 2);
        const ScriptedPrompter::Call &ask = prompter.calls.at(0);
        EXPECT_EQ(ask.kind, ScriptedPrompter::Call::Input);
        EXPECT_EQ(ask.title, QStringLiteral("欢迎使用"));
        EXPECT_EQ(ask.text, QStringLiteral("你是首次使用本程序，请先输入你所在医院名称！"));
        EXPECT_EQ(ask.initial, QString());
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("填写成功")});
        EXPECT_EQ(values.hospitalName, QString::fromUtf8(c.stored));
        EXPECT_EQ(mainWindowsOpened, 1);

        // Reads the file again, so this shows what was written and not only what is held in
        // values.
        EXPECT_EQ(storedHospitalName(), QString::fromUtf8(c.stored));
    }
}

TEST_F(LoginTest, EmptyHospitalNameIsAskedForAgainAtTheNextSignIn)
{
    install(QString(), QString());
    addUser(QStringLiteral("张三"), QStringLiteral("pw"));
    // Two runs against the same files. Because the stored name stays empty, each run asks the
    // question again and then signs in.
    for (int run = 1; run <= 2; ++run) {
        prompter.clear();
        auto w = openLogin();
        signIn(*w, QStringLiteral("张三"), QStringLiteral("pw"));
        EXPECT_EQ(prompter.calls.size(), 2);
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("填写成功")});
        EXPECT_EQ(mainWindowsOpened, run);
    }
    EXPECT_EQ(storedHospitalName(), QString());
}

TEST_F(LoginTest, WithoutSettingsFileTheNameServesThisRunOnly)
{
    // Supplies the last-user row by hand, but creates no 库.mdb.
    createUserTable({{kLastUserRow, QString(), QString(), false}});
    addUser(QStringLiteral("张三"), QStringLiteral("pw"));
    prompter.inputAnswers.push_back({true, QStringLiteral("临时医院")});
    auto w = openLogin();
    signIn(*w, QStringLiteral("张三"), QStringLiteral("pw"));
    // Only the question is recorded, with no 填写成功 message. The answer serves this run but is never
    // written, and 库.mdb is not created.
    EXPECT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls.at(0).kind, ScriptedPrompter::Call::Input);
    EXPECT_EQ(values.hospitalName, QStringLiteral("临时医院"));
    EXPECT_EQ(mainWindowsOpened, 1);
    EXPECT_FALSE(QFile::exists(dir->file(QStringLiteral("库.mdb"))));
}

TEST_F(LoginTest, KeyedDatabaseFilesSignIn)
{
    // The installation keeps the files' password in its settings; the windows take it from there.
    settings.databasePassword = QStringLiteral("病区口令");
    install();
    // Reloads settings from the run directory, so the key used below is the one the installation
    // stored.
    settings = Settings::load(dir->path());
    ASSERT_EQ(settings.databasePassword, QStringLiteral("病区口令"));
    {
        DbConnection plain;
        // Without the key the encrypted file does not connect.
        EXPECT_NE(DbConnectAccess(plain, dir->file(QStringLiteral("mbk.mdb")), QString()), 1);
    }
    addUser(QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("主任"));
    auto w = openLogin();
    EXPECT_EQ(listed(*w), QStringList{QStringLiteral("张三")});
    signIn(*w, QStringLiteral("张三"), QStringLiteral("pw"));
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(values.hospitalName, QStringLiteral("第一人民医院"));
    EXPECT_EQ(mainWindowsOpened, 1);
}

TEST_F(LoginTest, CancelClosesTheWindow)
{
    install();
    auto w = openLogin();
    ASSERT_TRUE(w->isVisible());
    button(*w, "按钮2")->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(mainWindowsOpened, 0);
}

TEST_F(LoginTest, RegisterOpensTheUsersWindowModally)
{
    install();
    auto w = openLogin();
    QString title;
    bool modal = false;
    // A zero-delay timer fires inside the event loop that the modal dialog runs during click().
    // The callback records the dialog's title and modality, then closes it so click() can return.
    // If no modal widget exists it does nothing, and the title check fails.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        title = dialog->windowTitle();
        modal = dialog->isModal();
        dialog->close();
    });
    button(*w, "按钮3")->click();
    EXPECT_EQ(title, QStringLiteral("用户与密码"));
    EXPECT_TRUE(modal);
    EXPECT_TRUE(w->isVisible());
    // Closing the dialog without registering leaves the box on its register prompt, and the login
    // stays open.
    EXPECT_EQ(userBox(*w)->currentText(), QStringLiteral("请先注册用户"));
}

// The ways a user gets into the password box; each must mask from the first character.
enum class WayIn { MousePress, TabFromUserBox, FocusAtStart };

// One way into the password box, with or without the remembered mask present beforehand.
struct WayInCase {
    const char *name;
    WayIn way;
    bool maskRemembered; // the last user's remembered-password mask is in the box beforehand
};

// Lets gtest print a parameter by its name in failure output instead of as raw bytes.
void PrintTo(const WayInCase &c, std::ostream *os) { *os << c.name; }

class PasswordBoxWayInTest : public LoginTest, public ::testing::WithParamInterface<WayInCase> {};

TEST_P(PasswordBoxWayInTest, TypedCharactersAreMaskedAndNeverReadAsText)
{
    install(QStringLiteral("张三"));
    addUser(QStringLiteral("张三"), QStringLiteral("secret"), QStringLiteral("主任"), GetParam().maskRemembered);
    auto w = openLogin();
    QLineEdit *box = passwordBox(*w);
    // Precondition: the mask is present exactly when the case asks for it.
    ASSERT_EQ(w->showsRememberedPassword(), GetParam().maskRemembered);
    // Focus is given only inside the active window, as on screen.
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();
    switch (GetParam().way) {
    case WayIn::MousePress:
        // MouseFocusReason gives focus the way a click does, and the press then follows it.
        box->setFocus(Qt::MouseFocusReason); // the focus a click gives, then the press itself
        pressLeft(box);
        break;
    case WayIn::TabFromUserBox: {
        userBox(*w)->lineEdit()->setFocus(Qt::OtherFocusReason);
        // Tab sent to the user box's line edit moves focus to the next widget in the tab chain,
        // which must be the password box.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(userBox(*w)->lineEdit(), &tab);
        break;
    }
    case WayIn::FocusAtStart:
        box->setFocus(Qt::ActiveWindowFocusReason);
        break;
    }
    // Guards the whole way in: if focus landed elsewhere, the typing below would go to another
    // widget.
    EXPECT_EQ(QApplication::focusWidget(), box);
    typeInto(box, QStringLiteral("sec"));

    EXPECT_EQ(box->text(), QStringLiteral("sec")); // the mask, if any, was replaced, not typed after
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    // The display shows one password character, taken from the style's hint, for each of the three
    // typed characters.
    EXPECT_EQ(box->displayText(), QString(3, QChar(char16_t(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter)))));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().passwordEdit);
    // Assistive tools see only asterisks as the value. The name and description must not contain
    // the typed text either.
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("***"));
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description})
        EXPECT_FALSE(accessible->text(kind).contains(QStringLiteral("sec")));
    ASSERT_NE(accessible->textInterface(), nullptr);
    // Reading the first three characters through the text interface yields nothing.
    EXPECT_EQ(accessible->textInterface()->text(0, 3), QString());

    // Finished typing, the password signs in; afterwards the box holds nothing.
    typeInto(box, QStringLiteral("ret"));
    button(*w, "按钮1")->click();
    EXPECT_EQ(mainWindowsOpened, 1);
    EXPECT_EQ(box->text(), QString());
}

// MousePress appears only without the mask. The name generator uses each case's name field, which
// must therefore hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, PasswordBoxWayInTest,
    ::testing::Values(WayInCase{"mouse_press", WayIn::MousePress, false},
                      WayInCase{"tab_from_the_user_box", WayIn::TabFromUserBox, false},
                      WayInCase{"focus_at_start", WayIn::FocusAtStart, false},
                      WayInCase{"tab_over_the_remembered_mask", WayIn::TabFromUserBox, true},
                      WayInCase{"focus_at_start_over_the_remembered_mask", WayIn::FocusAtStart, true}),
    [](const ::testing::TestParamInfo<WayInCase> &info) { return std::string(info.param.name); });

TEST_F(LoginTest, FailedSignInEmptiesThePasswordBox)
{
    install();
    addUser(QStringLiteral("张三"), QStringLiteral("secret"));
    auto w = openLogin();
    signIn(*w, QStringLiteral("张三"), QStringLiteral("wrong"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("用户名或密码错误！")});
    // A failed sign-in returns the box to the empty placeholder state.
    EXPECT_TRUE(showsPlaceholder(*w));
}

// How the next user gets his name into the box after another signed in with 记住密码.
struct NextUserCase {
    const char *name;
    // true: the name is picked from the drop-down and activated is emitted; false: the name is
    // typed after a press into the box.
    bool chosenFromList;
};

void PrintTo(const NextUserCase &c, std::ostream *os) { *os << c.name; }

class RememberFlagTest : public LoginTest, public ::testing::WithParamInterface<NextUserCase> {};

TEST_P(RememberFlagTest, NextUserKeepsHisOwnFlagUnlessHeTicksTheBox)
{
    install();
    addUser(QStringLiteral("甲医生"), QStringLiteral("pa"), QStringLiteral("超级管理员"));
    addUser(QStringLiteral("乙医生"), QStringLiteral("pb"), QStringLiteral("医师"));
    {
        auto w = openLogin();
        // The first sign-in ticks remember for 甲医生 and makes him last user. The second window
        // opens with his name and his tick.
        signIn(*w, QStringLiteral("甲医生"), QStringLiteral("pa"), true);
        ASSERT_EQ(mainWindowsOpened, 1);
    }

    auto w = openLogin();
    EXPECT_TRUE(rememberBox(*w)->isChecked()); // 甲医生's own flag, shown with his name
    if (GetParam().chosenFromList) {
        const int index = userBox(*w)->findText(QStringLiteral("乙医生"));
        userBox(*w)->setCurrentIndex(index);
        Q_EMIT userBox(*w)->activated(index);
    } else {
        pressLeft(userBox(*w)->lineEdit());
        typeInto(userBox(*w)->lineEdit(), QStringLiteral("乙医生"));
    }
    // Whichever way the other name arrives, the tick shown becomes that user's own flag, here
    // unset.
    EXPECT_FALSE(rememberBox(*w)->isChecked());
    pressLeft(passwordBox(*w));
    typeInto(passwordBox(*w), QStringLiteral("pb"));
    button(*w, "按钮1")->click();
    ASSERT_EQ(mainWindowsOpened, 2);
    // 乙医生 signed in without the tick, so his flag stays unset, and 甲医生's flag is left unchanged.
    EXPECT_FALSE(userRow(QStringLiteral("乙医生")).remember);
    EXPECT_TRUE(userRow(QStringLiteral("甲医生")).remember);

    // His own tick at his own sign-in is what sets his flag; going back to 甲医生 shows 甲医生's.
    auto third = openLogin();
    pressLeft(userBox(*third)->lineEdit());
    typeInto(userBox(*third)->lineEdit(), QStringLiteral("乙医生"));
    EXPECT_FALSE(rememberBox(*third)->isChecked());
    rememberBox(*third)->setChecked(true);
    // Switching names shows each user's stored flag. A tick set for 乙医生 is dropped when the name
    // changes and is not restored when his name returns.
    userBox(*third)->setEditText(QStringLiteral("甲医生"));
    EXPECT_TRUE(rememberBox(*third)->isChecked());
    userBox(*third)->setEditText(QStringLiteral("乙医生"));
    EXPECT_FALSE(rememberBox(*third)->isChecked());
    // Ticked again at his own sign-in, which is what sets his flag.
    rememberBox(*third)->setChecked(true);
    pressLeft(passwordBox(*third));
    typeInto(passwordBox(*third), QStringLiteral("pb"));
    button(*third, "按钮1")->click();
    ASSERT_EQ(mainWindowsOpened, 3);
    EXPECT_TRUE(userRow(QStringLiteral("乙医生")).remember);
}

INSTANTIATE_TEST_SUITE_P(NextUser, RememberFlagTest,
                         ::testing::Values(NextUserCase{"chosen_from_the_list", true},
                                           NextUserCase{"typed", false}),
                         [](const ::testing::TestParamInfo<NextUserCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(LoginTest, NameWithStraySpacesSignsInAsTheStoredName)
{
    install();
    addUser(QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("主任"));
    auto w = openLogin();
    // A leading ASCII space and a trailing ideographic space U+3000 are trimmed before lookup. The
    // stored name, not the typed one, is used.
    signIn(*w, QStringLiteral(" 张三　"), QStringLiteral("pw"));
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(values.currentUserName, QStringLiteral("张三"));
    EXPECT_EQ(userRow(kLastUserRow).level, QStringLiteral("张三"));
}

TEST_F(LoginTest, SignInThatNeedsNoWriteWorksWhileTheFileCannotBeWritten)
{
    install(QStringLiteral("张三"));
    addUser(QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("主任"));
    addUser(QStringLiteral("李四"), QStringLiteral("pw4"), QStringLiteral("医师"));
    // Another program holds the write lock on mbk.mdb for the whole test: reading still works.
    sqlite3 *raw = nullptr;
    // A separate raw SQLite connection opened on the file without a key.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir->file(QStringLiteral("mbk.mdb"))).constData(), &raw), SQLITE_OK);
    // sqlite3_close runs when the test ends, including after a failed assertion.
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> writer(raw, sqlite3_close);
    // BEGIN IMMEDIATE takes SQLite's reserved lock, so other connections can still read but cannot
    // write until it is released.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // The same user again, his flag unchanged: nothing to write, no message.
    auto w = openLogin();
    // Same user as the stored last user, with his flag unchanged: there is nothing to write, so
    // the lock causes no message.
    signIn(*w, QStringLiteral("张三"), QStringLiteral("pw"));
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(mainWindowsOpened, 1);

    // Another user: the last-user row cannot be stored; the ward is told what was not saved.
    prompter.clear();
    auto second = openLogin();
    signIn(*second, QStringLiteral("李四"), QStringLiteral("pw4"));
    // The window still signs in, but it names the file and the two settings that could not be
    // saved.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("mbk.mdb 无法写入（文件或程序目录可能是只读的）：这次登录的"
                                         "“记住密码”和上次登录的用户没有保存。")});
    EXPECT_EQ(mainWindowsOpened, 2);
    EXPECT_EQ(values.currentUserName, QStringLiteral("李四"));
    // Releases the lock so the following read sees the file as it was before this sign-in.
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ(userRow(kLastUserRow).level, QStringLiteral("张三"));
}

// A database file that is there but does not open, as found at start.
enum class Damage { WrongKey, KeyMissing, KeyForAPlainFile, OverwrittenHeader, NoUserTable, Missing };

// One way of damaging the files before the window opens, with the text expected for it.
struct StartCase {
    const char *name;
    Damage damage;
    const char *reason;  // the reason given for mbk.mdb
    bool bothFiles;      // a settings fault: 库.mdb is named with the same reason
};

// Prints the case's name in gtest failure output.
void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class DatabaseAtStartTest : public LoginTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(DatabaseAtStartTest, OneMessageNamesTheFileAndTheReasonThenTheWindowBehavesAsWithoutIt)
{
    const StartCase &c = GetParam();
    const QString mbk = dir->file(QStringLiteral("mbk.mdb"));
    // Only the key cases install with a key, so their files are encrypted. The others install
    // without one.
    const bool keyed = c.damage == Damage::WrongKey || c.damage == Damage::KeyMissing;
    settings.databasePassword = keyed ? QStringLiteral("病区口令") : QString();
    install();
    addUser(QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("主任"));
    // The damage is done after install() and addUser(). The key cases change only settings; the
    // other cases change mbk.mdb itself.
    switch (c.damage) {
    case Damage::WrongKey:
        settings.databasePassword = QStringLiteral("错误口令");
        break;
    case Damage::KeyMissing:
        settings.databasePassword.clear();
        break;
    case Damage::KeyForAPlainFile:
        settings.databasePassword = QStringLiteral("病区口令");
        break;
    case Damage::OverwrittenHeader: {
        QFile file(mbk);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Overwrites the first 100 bytes of the file with 'Z', which covers the database header.
        file.write(QByteArray(100, 'Z'));
        break;
    }
    case Damage::NoUserTable: {
        DbConnection db;
        ASSERT_EQ(DbConnectAccess(db, mbk, QString()), 1);
        ASSERT_TRUE(DbExecute(db, QStringLiteral("DROP TABLE 用户")));
        break;
    }
    case Damage::Missing:
        ASSERT_TRUE(QFile::remove(mbk));
        break;
    }

    auto w = openLogin();
    // The report is asked for explicitly; opening the window alone does not produce it here.
    w->reportDatabasesThatDoNotOpen();
    const QString reason = QString::fromUtf8(c.reason);
    // Lines are joined with CRLF. Each file's entry shows its name, its full path in brackets, and
    // the reason.
    QString expected = QStringLiteral("数据库文件打不开：\r\n\r\nmbk.mdb（") + mbk + QStringLiteral("）：") + reason;
    // The key cases break 库.mdb the same way, because it is opened with the same key, so it is
    // listed with the same reason.
    if (c.bothFiles)
        expected += QStringLiteral("\r\n库.mdb（") + dir->file(QStringLiteral("库.mdb")) + QStringLiteral("）：") + reason;
    expected += QStringLiteral("\r\n\r\n这些文件能打开之前，程序不能正常使用。请检查设置.ini 中的数据库密码"
                               "（database/password）和这些文件本身，见说明文件中“数据库文件打不开时”一节。");
    EXPECT_EQ(prompter.messages(), QStringList{expected});

    // Then the window behaves as it does without the file.
    prompter.clear();
    // After the report the window acts as if mbk.mdb were absent: it shows the register prompt and
    // treats every name as wrong.
    EXPECT_EQ(userBox(*w)->currentText(), QStringLiteral("请先注册用户"));
    signIn(*w, QStringLiteral("张三"), QStringLiteral("pw"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("用户名错误。")});
    EXPECT_EQ(mainWindowsOpened, 0);
}

// Shared by the missing-key and overwritten-header cases, which get the same reason.
const char *const kNotReadable =
    "文件不是可读的数据库：它可能已加密而设置.ini 中没有数据库密码，也可能已损坏或根本不是数据库文件。";

INSTANTIATE_TEST_SUITE_P(
    Damages, DatabaseAtStartTest,
    ::testing::Values(
        StartCase{"wrong_key", Damage::WrongKey,
                  "数据库密码与文件不符（设置.ini 中的 database/password），或文件已损坏、不是数据库文件。", true},
        StartCase{"key_missing", Damage::KeyMissing, kNotReadable, true},
        StartCase{"key_for_a_plain_file", Damage::KeyForAPlainFile, "这个文件没有加密，而设置.ini 中设了数据库密码。",
                  true},
        StartCase{"overwritten_header", Damage::OverwrittenHeader, kNotReadable, false},
        StartCase{"no_user_table", Damage::NoUserTable, "文件里没有表“用户”（文件不完整，或不是本程序的数据库）。", false},
        StartCase{"missing", Damage::Missing, "找不到这个文件。", false}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

// With 库.mdb overwritten, its empty hospital name can no longer be read. An unreadable file is not
// taken as first use, so the question is never asked, and the sign-in still succeeds.
TEST_F(LoginTest, ALibraryThatDoesNotReadIsNoFirstUse)
{
    install(QString(), QString());
    addUser(QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("主任"));
    {
        QFile file(dir->file(QStringLiteral("库.mdb")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(100, 'Z'));
    }
    prompter.clear();
    auto w = openLogin();
    signIn(*w, QStringLiteral("张三"), QStringLiteral("pw"));
    for (const ScriptedPrompter::Call &call : prompter.calls)
        EXPECT_NE(call.kind, ScriptedPrompter::Call::Input) << call.text.toStdString();
    EXPECT_EQ(mainWindowsOpened, 1);
}

// A keyed installation with the right key opens both files, so the report gives no message.
TEST_F(LoginTest, FilesThatOpenGiveNoMessageAtStart)
{
    settings.databasePassword = QStringLiteral("病区口令");
    install();
    auto w = openLogin();
    w->reportDatabasesThatDoNotOpen();
    EXPECT_EQ(prompter.messages(), QStringList());
}

} // namespace
