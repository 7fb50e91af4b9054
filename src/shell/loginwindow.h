#pragma once

#include "database.h"
#include "programvalues.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvalen {

/**
 * The first window: signs a user in against table `用户` of mbk.mdb, remembers who signed in last
 * (the last-user row "退出记录") and, per user, whether the password is offered again, asks for the
 * hospital name on first use (table `备份` of 库.mdb) and then hands over to the main window.
 *
 * Passwords are checked only against their stored hashes. A remembered password is never stored:
 * the password box shows a fixed mask, and a sign-in with the mask untouched is accepted for the
 * user it was shown for as long as that user's stored hash is the one read when the mask was put
 * in. Pressing into the box or typing drops the mask, and the password must be typed. The box is
 * in password entry from its creation; "用户密码" is its placeholder while it is empty, and it is
 * emptied after every sign-in attempt. The remember box always shows the stored flag of the name
 * now in the user box; a sign-in writes the flag and the last-user row only when they change, so
 * a file that cannot be written still lets users sign in.
 *
 * The window holds its connection and record set open on `用户` from its creation. After a
 * successful sign-in it calls `openMainWindow`, whose contract is: create the main window, close
 * this login window once the main window exists, and run the main window modally until it closes.
 */
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    using OpenMainWindow = std::function<void(ProgramValues &values, QWidget &loginWindow)>;

    LoginWindow(ProgramValues &values, OpenMainWindow openMainWindow, QWidget *parent = nullptr);
    ~LoginWindow() override;

    /** The design texts of the two boxes and their colour. */
    static QString userBoxPlaceholder() { return QStringLiteral("用户名"); }
    static QString passwordBoxPlaceholder() { return QStringLiteral("用户密码"); }
    static QColor lightGrey();

    /** True while the password box holds the remembered-password mask untouched. */
    bool showsRememberedPassword() const { return m_maskShown; }

    // The handlers, in the order a sign-in meets them.
    void OnLoginWindowCreated();
    void OnLoginUserBoxPressed();
    void OnLoginPasswordBoxPressed();
    void OnLoginUserSelected();
    void OnLoginOk();
    void OnLoginCancel();
    void OnLoginRegisterUser();

    /**
     * The start-time check of mbk.mdb and 库.mdb: one message naming each file that exists or is
     * expected but does not open, with the reason; nothing when both open. Called once at start.
     */
    void reportDatabasesThatDoNotOpen();
    /** The text of that message, empty when both files open. */
    QString databasesThatDoNotOpen() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildControls();
    void connectTable();
    bool findUser(const QString &typed, QString *storedName = nullptr);
    bool storedRememberFlag(const QString &userName);
    void showRememberFlagOf(const QString &userName);
    void showPasswordOf(const QString &userName);
    void showRememberedMask(const QString &userName, const QString &storedHash);
    void showPasswordPlaceholder();
    bool signInAccepted(const QString &userName, const QString &storedHash) const;
    void readOrAskHospitalName();
    QString databasePassword() const;

    ProgramValues &m_values;
    OpenMainWindow m_openMainWindow;

    DbConnection m_数据库连接;
    RecordSet m_记录集;

    QString m_lastUserName;
    bool m_rememberPasswordFlag = false;
    bool m_fillingUserList = false;

    // The remembered-password mask: for whom it was put in and the hash it stands for.
    bool m_maskShown = false;
    QString m_maskedUser;
    QString m_maskedHash;

    QComboBox *m_userBox = nullptr;
    QLineEdit *m_passwordBox = nullptr;
    QCheckBox *m_rememberBox = nullptr;
    QLabel *m_rememberCaption = nullptr;
    QPushButton *m_registerButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPixmap m_background;
};

/** The login window's background: a banner with the product name, drawn in code. */
QPixmap LoginBackgroundPicture();

} // namespace corvalen
