/*
 * Runs the user-and-password dialog over the users table of mbk.mdb. The constructor builds
 * fixed-position controls, fills the tree from the table and sets the level box for the role the
 * table grants. The OK and delete commands reopen the table through m_数据库连接 and m_记录集, scan it
 * into TableFacts and derive a Role with roleFor before acting, so rights follow the stored rows
 * as they are at that moment. resolveName and nameTakenWhenTrimmed move the one shared record-set
 * cursor, and changeUser and the delete act on whichever row resolveName left current. A tree pick
 * sets m_pickedUser and clears m_levelChosen; together they gate any level change made by 确  定.
 */
#include "useradminwindow.h"

#include "passwordbox.h"
#include "passwords.h"
#include "prompter.h"
#include "settings.h"
#include "usertablefields.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace corvalen {

namespace {

using namespace usertable;
// The level text that marks an administrator: a row counts as one only when its stored level
// equals this text exactly. It is also the first entry levels() offers and the only one offered to
// the first user.
const QString kAdminLevel = QStringLiteral("超级管理员");

// Message texts are kept as UTF-8 char pointers, and each is turned into a QString with fromUtf8
// only where it is shown.
const char *const kMismatch = "你两次输入的密码不一致，请重新输入。";
const char *const kWrongPassword = "你输入的密码错误。";
const char *const kReservedName = "“退出记录”是程序保留的名称，不能作为用户添加、修改或删除。";
const char *const kOnlyAdmin = "只有超级管理员可以添加或删除用户。";
const char *const kAddBeforeSignIn =
    "已有用户。添加用户须由超级管理员登录后，在“维护”、“用户密码”中进行。";
const char *const kDeleteBeforeSignIn = "删除用户须由超级管理员登录后，在“维护”、“用户密码”中进行。";
const char *const kOwnPasswordOnly = "你只能修改自己的密码。";
const char *const kNoSelfDelete = "不能删除当前登录的用户。";
const char *const kKeepLastAdminLevel = "不能取消最后一个超级管理员的级别。";
// Shown when nameTakenWhenTrimmed finds a stored name that equals the new name once both are
// trimmed.
const char *const kDuplicateName = "已有同名用户（用户名前后的空格不算），不能重复添加。";
const char *const kControlCharacter = "用户名不能含有制表符、换行符等控制字符。";

/** Characters a name may not hold: controls, and invisible format marks that make look-alikes. */
bool holdsControlCharacter(const QString &name)
{
    // Checks every UTF-16 unit of the name, and one unit in any of the four categories is enough
    // to refuse. A tab is Other_Control and a zero-width joiner is Other_Format, so either one
    // anywhere in the name refuses it.
    for (const QChar ch : name) {
        const QChar::Category category = ch.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

// Creates one of the three password edits in the shared right column (x 72, 120 wide, 24 high) at
// row y, then hands it to MakePasswordBox.
QLineEdit *passwordEdit(QWidget *parent, const char *name, int y)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setGeometry(72, y, 120, 24);
    MakePasswordBox(edit);
    return edit;
}

// Places a caption in the left column (x 8, 64 wide) at row y, with a translucent background so
// the dialog shows through. The dialog is its parent and owns it, so no pointer to it is kept.
void label(QWidget *parent, const char *name, const char *text, int y)
{
    auto *caption = new QLabel(QString::fromUtf8(text), parent);
    caption->setObjectName(QString::fromUtf8(name));
    caption->setGeometry(8, y, 64, 20);
    caption->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

// The three levels in the order the level box lists them. applyRole compares this list with the
// box's current items to decide whether the box must be refilled.
QStringList UserAdminWindow::levels()
{
    return {kAdminLevel, QStringLiteral("主任"), QStringLiteral("医师")};
}

// The controls must exist before OnUserAdminCreated runs, because it fills the tree and sets up
// the level box from the table.
UserAdminWindow::UserAdminWindow(ProgramValues &values, Access access, QWidget *parent)
    : QDialog(parent), m_values(values), m_access(access)
{
    buildControls();
    OnUserAdminCreated();
}

UserAdminWindow::~UserAdminWindow() = default;

// Places every control at fixed pixel positions inside a fixed 204 by 367 modal dialog, then wires
// the signals. The buttons are not auto-default, so Enter pressed in an edit box fires neither 确
// 定 nor 删  除.
void UserAdminWindow::buildControls()
{
    setWindowTitle(QStringLiteral("用户与密码"));
    setFixedSize(204, 367);
    setModal(true);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setGeometry(0, 0, 200, 176);
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);

    label(this, "透明标签3", "新 用 户：", 182);
    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("编辑框3"));
    m_nameBox->setGeometry(72, 178, 120, 24);

    label(this, "透明标签4", "级    别：", 204);
    m_levelBox = new QComboBox(this);
    m_levelBox->setObjectName(QStringLiteral("组合框1"));
    m_levelBox->setGeometry(72, 203, 120, 24);
    m_levelBox->addItems(levels());

    label(this, "透明标签5", "旧 密 码：", 224);
    m_oldPasswordBox = passwordEdit(this, "编辑框4", 224);
    label(this, "透明标签1", "新 密 码：", 248);
    m_newPasswordBox = passwordEdit(this, "编辑框1", 248);
    label(this, "透明标签2", "再次确认：", 272);
    m_confirmBox = passwordEdit(this, "编辑框2", 272);

    m_okButton = new QPushButton(QStringLiteral("确  定"), this);
    m_okButton->setObjectName(QStringLiteral("按钮1"));
    m_okButton->setGeometry(8, 304, 48, 24);
    m_okButton->setAutoDefault(false);
    m_deleteButton = new QPushButton(QStringLiteral("删  除"), this);
    m_deleteButton->setObjectName(QStringLiteral("按钮3"));
    m_deleteButton->setGeometry(72, 304, 48, 24);
    m_deleteButton->setAutoDefault(false);
    m_cancelButton = new QPushButton(QStringLiteral("取  消"), this);
    m_cancelButton->setObjectName(QStringLiteral("按钮2"));
    m_cancelButton->setGeometry(136, 304, 48, 24);
    m_cancelButton->setAutoDefault(false);

    // The name box starts with the focus: a tree with the focus would pick its first user by itself.
    m_nameBox->setFocus();

    // currentItemChanged can report a null item, for example when the current item goes away, and
    // such a change loads nothing.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current)
            OnUserAdminUserSelected();
    });
    // Only a level the user chooses counts as a level change, and only for the user picked.
    connect(m_levelBox, &QComboBox::activated, this, [this](int) { m_levelChosen = !m_pickedUser.isEmpty(); });
    // The three buttons lead straight to the command handlers, and nothing else in the dialog
    // triggers those handlers.
    connect(m_okButton, &QPushButton::clicked, this, &UserAdminWindow::OnUserAdminOk);
    connect(m_deleteButton, &QPushButton::clicked, this, &UserAdminWindow::OnUserAdminDelete);
    connect(m_cancelButton, &QPushButton::clicked, this, &UserAdminWindow::OnUserAdminCancel);
}

// Every refusal and every result goes through the program's prompter with this dialog as its
// parent.
void UserAdminWindow::tell(const QString &text)
{
    m_values.prompter->message(this, text);
}

// Connects to mbk.mdb under the program's path with the configured database password, which is
// empty when there are no settings. It then clears any filter on m_记录集 and opens the users table
// into it. The function returns false unless both the connection and the open report 1.
bool UserAdminWindow::openTable()
{
    const QString password = m_values.settings ? m_values.settings->databasePassword : QString();
    if (DbConnectAccess(m_数据库连接, m_values.path(QStringLiteral("mbk.mdb")), password) != 1)
        return false;
    DbSetFilter(m_记录集, QString());
    DbSetConnection(m_记录集, m_数据库连接);
    return DbOpenTable(m_记录集, kUserTable) == 1;
}

// Makes one pass over every row. It counts users and administrators, notes whether the last-user
// row exists and, only when signed in, records the current user's stored level. It ends by
// rewinding to the first row. For example, rows 退出记录, 甲 (超级管理员) and 乙 (医师) give userCount 2,
// adminCount 1 and hasLastUserRow true.
UserAdminWindow::TableFacts UserAdminWindow::scanTable()
{
    TableFacts facts;
    DbMoveFirst(m_记录集);
    const int rows = recordCount(m_记录集);
    for (int i = 0; i < rows; ++i) {
        QString name;
        QString level;
        DbReadText(m_记录集, kUserField, name);
        DbReadText(m_记录集, kLevelField, level);
        // The last-user row is never counted as a user, whatever its level field holds.
        if (name == kLastUserRow) {
            facts.hasLastUserRow = true;
        } else {
            ++facts.userCount;
            if (level == kAdminLevel)
                ++facts.adminCount;
            if (m_access == Access::SignedIn && name == m_values.currentUserName) {
                facts.ownRowFound = true;
                facts.ownLevel = level;
            }
        }
        DbMoveNext(m_记录集);
    }
    DbMoveFirst(m_记录集);
    return facts;
}

// Before sign-in the role depends only on whether any user exists: none gives FirstUser, and one
// or more gives SelfService. When signed in, Admin needs the current user's own row stored with
// exactly the admin level. A missing row gives SelfService.
UserAdminWindow::Role UserAdminWindow::roleFor(const TableFacts &facts) const
{
    if (m_access == Access::BeforeSignIn)
        return facts.userCount == 0 ? Role::FirstUser : Role::SelfService;
    // The rights follow the stored level, so a level taken away counts at once.
    return facts.ownRowFound && facts.ownLevel == kAdminLevel ? Role::Admin : Role::SelfService;
}

void UserAdminWindow::applyRole(Role role)
{
    // The first user of an installation is its administrator; otherwise only an administrator
    // chooses levels.
    const QStringList offered = role == Role::FirstUser ? QStringList{kAdminLevel} : levels();
    // The box is rebuilt only when its items differ from the list to offer, so a repeated call
    // keeps the current choice. The blocker keeps the clear and refill from emitting index-change
    // signals.
    QStringList shown;
    for (int i = 0; i < m_levelBox->count(); ++i)
        shown << m_levelBox->itemText(i);
    if (shown != offered) {
        const QSignalBlocker blocker(m_levelBox);
        m_levelBox->clear();
        m_levelBox->addItems(offered);
    }
    // A SelfService user sees the box but cannot change it. FirstUser sees it enabled, with only
    // the admin level in it.
    m_levelBox->setEnabled(role != Role::SelfService);
}

// Returns the stored name that the typed text refers to, or an empty string. The text is tried
// exactly as typed first, then trimmed, and each try rewinds to the first row before searching. On
// a match the record set stays on that row. For example, typed ' 甲' matches a stored ' 甲' on the
// first try, or a stored '甲' on the second.
QString UserAdminWindow::resolveName(const QString &typed)
{
    // The name as it stands first (an old name may carry a space of its own), then trimmed.
    for (const QString &name : {typed, typed.trimmed()}) {
        DbMoveFirst(m_记录集);
        // An empty name and the last-user row's name never resolve, so neither one can be changed
        // or deleted as a user.
        if (!name.isEmpty() && name != kLastUserRow
            && DbFind(m_记录集, Criterion::equals(kUserField, name)) == 1)
            return name;
    }
    return QString();
}

// Compares the trimmed form of every stored name with the trimmed new name, so ' 甲 ' and '甲' count
// as the same name. The loop stops at the first match and rewinds to the first row afterwards.
bool UserAdminWindow::nameTakenWhenTrimmed(const QString &trimmed)
{
    DbMoveFirst(m_记录集);
    const int rows = recordCount(m_记录集);
    bool taken = false;
    for (int i = 0; i < rows && !taken; ++i) {
        QString name;
        DbReadText(m_记录集, kUserField, name);
        taken = name.trimmed() == trimmed;
        DbMoveNext(m_记录集);
    }
    DbMoveFirst(m_记录集);
    return taken;
}

// Clears all three password edits. The EmptyOnExit guards in OnUserAdminOk and OnUserAdminDelete
// call this on every return path.
void UserAdminWindow::emptyPasswordBoxes()
{
    EmptyPasswordBox(m_oldPasswordBox);
    EmptyPasswordBox(m_newPasswordBox);
    EmptyPasswordBox(m_confirmBox);
}

// Fills the tree first. If the openTable call inside FillUserTree left the record set open, the
// role comes from a table scan; otherwise it is SelfService, so a table that cannot be read grants
// nothing.
void UserAdminWindow::OnUserAdminCreated()
{
    // The platform's own look serves as the window's visual style.
    m_tree->clear();
    FillUserTree();
    const bool opened = m_记录集.isOpen();
    const Role role = opened ? roleFor(scanTable()) : Role::SelfService;
    applyRole(role);
    // A signed-in user who is not an administrator can only change his own password, so his name
    // is filled in for him.
    if (m_access == Access::SignedIn && role == Role::SelfService)
        m_nameBox->setText(m_values.currentUserName);
}

// Lists the users in table order with the tree's signals blocked, so filling the tree does not
// pick and load a user. The first row is skipped and one fewer row is read after it. Any row named
// 退出记录 is also left out. For example, a table of four rows gives three reads after the skip.
void UserAdminWindow::FillUserTree()
{
    const QSignalBlocker blocker(m_tree);
    openTable();
    DbMoveFirst(m_记录集);
    DbSkip(m_记录集);
    const int users = recordCount(m_记录集) - 1;
    for (int i = 0; i < users; ++i) {
        QString name;
        DbReadText(m_记录集, kUserField, name);
        if (name != kLastUserRow)
            m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
        DbMoveNext(m_记录集);
    }
}

// The clear runs with signals blocked, so removing the selected item loads nothing. The tree is
// then filled anew.
void UserAdminWindow::refillTree()
{
    {
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
    }
    FillUserTree();
}

void UserAdminWindow::OnUserAdminUserSelected()
{
    // The new-password boxes, the previous pick and the level choice are all cleared before
    // anything can fail, so a failed load leaves no pick that a level change could apply to.
    EmptyPasswordBox(m_newPasswordBox);
    EmptyPasswordBox(m_confirmBox);
    m_pickedUser.clear();
    m_levelChosen = false;
    openTable();
    const QTreeWidgetItem *item = m_tree->currentItem();
    const QString name = item ? item->text(0) : QString();
    DbMoveFirst(m_记录集);
    // Both the reserved row and a name that can no longer be found end in 失败!, with no user
    // picked.
    if (name == kLastUserRow || DbFind(m_记录集, Criterion::equals(kUserField, name)) != 1) {
        tell(QStringLiteral("失败!"));
        return;
    }
    QString level;
    DbReadText(m_记录集, kLevelField, level);
    // Any level text other than the three counts as "医师".
    const int index = m_levelBox->findText(level);
    // Setting the index from code does not emit activated, so m_levelChosen stays false until the
    // user chooses a level himself.
    m_levelBox->setCurrentIndex(index >= 0 ? index : m_levelBox->findText(QStringLiteral("医师")));
    m_nameBox->setText(name);
    // The pick is recorded last, after the level box has been set, so only a fully loaded user can
    // receive a level change.
    m_pickedUser = name;
}

// The checks run in a fixed order: matching new passwords and a non-empty name, then the reserved
// name, then the table. A name that already exists, exactly or once trimmed, is a change. Any
// other name must be free of control characters and unique after trimming before it is added. For
// example, typed ' 乙 ' with neither ' 乙 ' nor '乙' stored is added as '乙'.
void UserAdminWindow::OnUserAdminOk()
{
    // Whatever the outcome, no password stays in the boxes.
    struct EmptyOnExit {
        UserAdminWindow &window;
        ~EmptyOnExit() { window.emptyPasswordBoxes(); }
    } emptyOnExit{*this};

    const bool opened = openTable();
    const QString typed = m_nameBox->text();
    const QString trimmed = typed.trimmed();
    // A password mismatch and an empty name share the mismatch message. Two empty password boxes
    // count as matching.
    if (m_newPasswordBox->text() != m_confirmBox->text() || trimmed.isEmpty()) {
        tell(QString::fromUtf8(kMismatch));
        return;
    }
    if (trimmed == kLastUserRow) {
        tell(QString::fromUtf8(kReservedName));
        return;
    }
    // The reserved-name check comes before the table check, so it shows its own message even when
    // mbk.mdb cannot be opened.
    if (!opened) {
        tell(QStringLiteral("新添加用户失败。"));
        return;
    }

    const TableFacts facts = scanTable();
    const Role role = roleFor(facts);
    // resolveName leaves the record set on the matched row, and changeUser reads and writes that
    // row.
    const QString existing = resolveName(typed);
    if (!existing.isEmpty()) {
        changeUser(facts, role, existing);
    } else if (holdsControlCharacter(trimmed)) {
        tell(QString::fromUtf8(kControlCharacter));
    } else if (nameTakenWhenTrimmed(trimmed)) {
        tell(QString::fromUtf8(kDuplicateName));
    } else {
        addUser(facts, role, trimmed);
    }
    // The role is worked out again after the command, so a level the current user has just lost
    // takes effect on the level box at once.
    applyRole(roleFor(scanTable()));
}

void UserAdminWindow::changeUser(const TableFacts &facts, Role role, const QString &name)
{
    // Nobody counts as self before sign-in, so every change made there needs the old password.
    const bool self = m_access == Access::SignedIn && name == m_values.currentUserName;
    // A signed-in non-administrator may touch only his own row. Before sign-in this check is
    // skipped, and the old password alone decides.
    if (m_access == Access::SignedIn && role != Role::Admin && !self) {
        tell(QString::fromUtf8(kOwnPasswordOnly));
        return;
    }

    m_editedUserOldPassword.clear();
    QString storedLevel;
    // Both reads come from the row that resolveName left current.
    DbReadText(m_记录集, kPasswordField, m_editedUserOldPassword);
    DbReadText(m_记录集, kLevelField, storedLevel);

    // An administrator resets another user's forgotten password; everybody else proves it is his
    // own by giving the old one.
    const bool reset = role == Role::Admin && !self;
    // The typed old password is checked against the stored hash, not against any plain text.
    if (!reset && !VerifyPassword(m_editedUserOldPassword, m_oldPasswordBox->text())) {
        tell(QString::fromUtf8(kWrongPassword));
        return;
    }

    // A level changes only when an administrator chose one for the user he picked in the tree;
    // a password change keeps the level.
    const bool setLevel = role == Role::Admin && m_levelChosen && name == m_pickedUser;
    const QString newLevel = m_levelBox->currentText();
    // Refuses to take the level from the last administrator. With adminCount 1 and the picked user
    // stored as 超级管理员, choosing 医师 stops here before anything is written.
    if (setLevel && storedLevel == kAdminLevel && newLevel != kAdminLevel && facts.adminCount <= 1) {
        tell(QString::fromUtf8(kKeepLastAdminLevel));
        return;
    }

    // An empty hash, a failed write and a failed update all end with the wrong-password message.
    // The level is written only after the password write has succeeded, and DbUpdate is reached
    // only when every earlier write reported 1.
    const QString hash = HashPassword(m_newPasswordBox->text());
    bool written = !hash.isEmpty() && DbWriteText(m_记录集, kPasswordField, hash) == 1;
    if (written && setLevel)
        written = DbWriteText(m_记录集, kLevelField, newLevel) == 1;
    written = written && DbUpdate(m_记录集) == 1;
    if (written)
        tell(QStringLiteral("修改成功。"));
    else
        tell(QString::fromUtf8(kWrongPassword));
}

void UserAdminWindow::addUser(const TableFacts &facts, Role role, const QString &name)
{
    // SelfService never adds a user. Before sign-in the message sends the user to an
    // administrator; when signed in it says that only administrators add users.
    if (role == Role::SelfService) {
        tell(QString::fromUtf8(m_access == Access::BeforeSignIn ? kAddBeforeSignIn : kOnlyAdmin));
        return;
    }

    const QString hash = HashPassword(m_newPasswordBox->text());
    bool stored = false;
    if (!hash.isEmpty()) {
        // Any missing last-user row and the new user are written inside one transaction on
        // m_数据库连接, and the transaction is committed only if every step reported 1.
        DbTransaction transaction(m_数据库连接);
        bool ok = transaction.isActive();
        // A table without its last-user row would make the new user the hidden first row.
        if (ok && !facts.hasLastUserRow && recordCount(m_记录集) == 0) {
            ok = DbAddNew(m_记录集) == 1 && DbWriteText(m_记录集, kUserField, kLastUserRow) == 1
                 && DbWriteText(m_记录集, kLevelField, QString()) == 1
                 && DbWriteBool(m_记录集, kRememberField, false) == 1 && DbUpdate(m_记录集) == 1;
        }
        // added records whether DbAddNew began a row, so a failure after that point removes the
        // half-written row.
        bool added = false;
        if (ok) {
            added = DbAddNew(m_记录集) == 1;
            ok = added && DbWriteText(m_记录集, kPasswordField, hash) == 1
                 && DbWriteText(m_记录集, kUserField, name) == 1
                 && DbWriteText(m_记录集, kLevelField, role == Role::FirstUser ? kAdminLevel : m_levelBox->currentText()) == 1
                 && DbWriteBool(m_记录集, kRememberField, false) == 1 && DbUpdate(m_记录集) == 1;
        }
        // A user row is stored whole or not at all.
        if (ok)
            stored = transaction.commit();
        else if (added)
            DbDeleteCurrent(m_记录集);
    }
    // stored is true only after a successful commit. The tree is refilled whatever the outcome, so
    // it shows what the table now holds.
    tell(stored ? QStringLiteral("新添加用户成功。") : QStringLiteral("新添加用户失败。"));

    refillTree();
}

// Only an administrator deletes, and the role comes from a fresh scan. An unreadable table gives
// empty TableFacts. roleFor turns these into SelfService when signed in and FirstUser before
// sign-in, and this command refuses both.
void UserAdminWindow::OnUserAdminDelete()
{
    struct EmptyOnExit {
        UserAdminWindow &window;
        ~EmptyOnExit() { window.emptyPasswordBoxes(); }
    } emptyOnExit{*this};

    const bool opened = openTable();
    const QString typed = m_nameBox->text();
    const Role role = roleFor(opened ? scanTable() : TableFacts{});
    if (role != Role::Admin) {
        tell(QString::fromUtf8(m_access == Access::BeforeSignIn ? kDeleteBeforeSignIn : kOnlyAdmin));
        return;
    }
    // The reserved name is checked before resolving, so 退出记录 gets its own message instead of the
    // general deletion failure.
    if (typed.trimmed() == kLastUserRow) {
        tell(QString::fromUtf8(kReservedName));
        return;
    }

    const QString name = resolveName(typed);
    if (name.isEmpty()) {
        tell(QStringLiteral("删除失败!"));
        return;
    }
    // The comparison uses the resolved stored name, so a typed name with extra spaces that
    // resolves to the current user is still refused.
    if (name == m_values.currentUserName) {
        tell(QString::fromUtf8(kNoSelfDelete));
        return;
    }
    // The deleting administrator stays, so the ward never loses its last "超级管理员" here.

    if (DbDeleteCurrent(m_记录集) != 1) {
        tell(QStringLiteral("删除失败!"));
        return;
    }
    // The tree is refilled before the success message appears, so the list no longer shows the
    // deleted user while the message is up.
    refillTree();
    tell(QStringLiteral("删除用户") + name + QStringLiteral("成功。"));
}

// Closing the dialog ends its modal exec.
void UserAdminWindow::OnUserAdminCancel()
{
    close();
}

// The dialog lives on the stack for the length of exec, so the dialog and its members are
// destroyed when the menu command returns.
void OnMenuUserPasswords(QWidget *parent, ProgramValues &values)
{
    UserAdminWindow window(values, UserAdminWindow::Access::SignedIn, parent);
    window.exec();
}

} // namespace corvalen
