#pragma once

#include "database.h"
#include "programvalues.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace corvalen {

/**
 * "用户与密码": lists the users of table `用户` in mbk.mdb and adds, changes and deletes them.
 * Passwords are stored only as hashes; every old-password check verifies against the hash.
 *
 * Who may do what is decided anew for each command from the table itself:
 * - Opened before sign-in (the login window's "注册"): while the table holds no user besides the
 *   last-user row, the first user may be added, always as "超级管理员" (the level box offers only
 *   that level then), so that a ward can always add users later; after that a user may only
 *   change his own password by giving the old one — no level change, no adding, no deleting.
 * - Opened by a signed-in user ("维护", "用户密码"): a "超级管理员" (by his stored level) adds and
 *   deletes users, sets levels and resets another user's password without the old one (his own
 *   needs the old one); he cannot delete himself nor take the level from the last "超级管理员",
 *   so the ward always keeps one. Any other user changes only his own password, with the old one, and no level.
 * "确  定" changes the user whose stored name is exactly the name box's text; any other name is an
 * add. A level changes only when an administrator chooses one for the user he picked in the tree,
 * and a password only when a new one is typed, so neither change touches the other. New names are
 * trimmed; a name equal to an existing one after compatibility and case folding (NFKC, casefold,
 * surrounding spaces dropped), or that holds control characters, is refused. Every password box is emptied
 * after each "确  定" and "删  除", whatever the outcome.
 * A user added is also added to table 主管医生 of 库.mdb, so that he can be chosen as a patient's
 * attending doctor (attendingdoctors.h).
 * The last-user row "退出记录" is never listed, changed, deleted or added as a user.
 * Every refusal is a message; the signed-in user's program-wide values are never touched.
 */
class UserAdminWindow : public QDialog {
    Q_OBJECT
public:
    enum class Access { BeforeSignIn, SignedIn };

    UserAdminWindow(ProgramValues &values, Access access, QWidget *parent = nullptr);
    ~UserAdminWindow() override;

    static QStringList levels();

    void OnUserAdminCreated();
    void FillUserTree();
    void OnUserAdminUserSelected();
    void OnUserAdminOk();
    void OnUserAdminDelete();
    void OnUserAdminCancel();

private:
    enum class Role { FirstUser, SelfService, Admin };
    struct TableFacts {
        int userCount = 0;
        int adminCount = 0;
        bool hasLastUserRow = false;
        QString ownLevel;
        bool ownRowFound = false;
    };

    void buildControls();
    bool openTable();
    TableFacts scanTable();
    Role roleFor(const TableFacts &facts) const;
    void applyRole(Role role);
    void changeUser(const TableFacts &facts, Role role, const QString &name);
    void addUser(const TableFacts &facts, Role role, const QString &name);
    void refillTree();
    QString exactName(const QString &typed);
    QString resolveName(const QString &typed);
    bool nameTakenWhenFolded(const QString &name);
    void emptyPasswordBoxes();
    void tell(const QString &text);

    ProgramValues &m_values;
    Access m_access;

    DbConnection m_数据库连接;
    RecordSet m_记录集;
    QString m_editedUserOldPassword; // the stored hash of the user being changed
    QString m_pickedUser;            // the user last picked in the tree
    bool m_levelChosen = false;      // a level was chosen in the level box since that pick

    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_nameBox = nullptr;
    QComboBox *m_levelBox = nullptr;
    QLineEdit *m_oldPasswordBox = nullptr;
    QLineEdit *m_newPasswordBox = nullptr;
    QLineEdit *m_confirmBox = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

/** "维护", "用户密码": loads UserAdminWindow modally for the signed-in user. */
void OnMenuUserPasswords(QWidget *parent, ProgramValues &values);

} // namespace corvalen
