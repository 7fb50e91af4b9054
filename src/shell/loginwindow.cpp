#include "loginwindow.h"

#include "databasecheck.h"
#include "passwordbox.h"
#include "passwords.h"
#include "prompter.h"
#include "settings.h"
#include "usertablefields.h"
#include "useradminwindow.h"

#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace corvalen {

namespace {

using namespace usertable;

// What the password box holds while it stands for a remembered password: fixed, so that nothing
// about the password (not even its length) can be read from it.
const QString kRememberedMask(8, QLatin1Char('*'));

const QColor kBannerTop(24, 62, 104);
const QColor kBannerBottom(44, 104, 150);
const QColor kStrip(236, 240, 244);

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void setPlaceholderColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::PlaceholderText, colour);
    widget->setPalette(palette);
}

/** A key press that changes the text of a line edit (typing, deleting, pasting). */
bool editsText(const QKeyEvent *key)
{
    return !key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
           || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut);
}

} // namespace

QColor LoginWindow::lightGrey()
{
    return QColor(192, 192, 192);
}

QPixmap LoginBackgroundPicture()
{
    QPixmap picture(468, 304);
    picture.fill(kStrip);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // The banner above the strip that carries the controls.
    const QRectF banner(0, 0, 468, 240);
    QLinearGradient gradient(banner.topLeft(), banner.bottomLeft());
    gradient.setColorAt(0, kBannerTop);
    gradient.setColorAt(1, kBannerBottom);
    painter.fillRect(banner, gradient);

    // A few quiet arcs for depth, kept to the right so the text stays clear.
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1.5));
    for (int i = 0; i < 5; ++i) {
        const qreal r = 90 + i * 34;
        painter.drawEllipse(QPointF(440, 40), r, r);
    }

    // The emblem: a white cross in a ring.
    const QPointF centre(78, 112);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 34, 34);
    QPainterPath cross;
    cross.addRect(QRectF(centre.x() - 7, centre.y() - 21, 14, 42));
    cross.addRect(QRectF(centre.x() - 21, centre.y() - 7, 42, 14));
    cross.setFillRule(Qt::WindingFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawPath(cross.simplified());

    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(40);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(132, 70, 320, 48), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Corvalen"));

    painter.setPen(QPen(QColor(255, 255, 255, 150), 1));
    painter.drawLine(QPointF(134, 124), QPointF(420, 124));

    QFont subtitle(QStringLiteral("Noto Sans CJK SC"));
    subtitle.setPixelSize(20);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    painter.setFont(subtitle);
    painter.setPen(QColor(230, 238, 246));
    painter.drawText(QRectF(134, 130, 320, 32), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("住院病历系统"));

    QFont note = subtitle;
    note.setPixelSize(12);
    note.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    painter.setFont(note);
    painter.setPen(QColor(200, 214, 228));
    painter.drawText(QRectF(134, 196, 320, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("病区住院病人登记与病历书写"));

    // A thin line where the banner meets the strip.
    painter.setPen(QPen(QColor(200, 208, 216), 1));
    painter.drawLine(QPointF(0, 240.5), QPointF(468, 240.5));
    return picture;
}

LoginWindow::LoginWindow(ProgramValues &values, OpenMainWindow openMainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window), m_values(values), m_openMainWindow(std::move(openMainWindow))
{
    buildControls();
    OnLoginWindowCreated();
}

LoginWindow::~LoginWindow() = default;

void LoginWindow::buildControls()
{
    setFixedSize(473, 312);
    setWindowTitle(QString());
    m_background = LoginBackgroundPicture();

    m_userBox = new QComboBox(this);
    m_userBox->setObjectName(QStringLiteral("组合框1"));
    m_userBox->setEditable(true);
    m_userBox->setInsertPolicy(QComboBox::NoInsert);
    m_userBox->setGeometry(80, 256, 104, 21);
    m_userBox->setEditText(userBoxPlaceholder());
    setTextColour(m_userBox->lineEdit(), lightGrey());

    m_passwordBox = new QLineEdit(this);
    m_passwordBox->setObjectName(QStringLiteral("编辑框1"));
    m_passwordBox->setGeometry(182, 256, 96, 21);
    MakePasswordBox(m_passwordBox, passwordBoxPlaceholder());
    setTextColour(m_passwordBox, lightGrey());
    setPlaceholderColour(m_passwordBox, lightGrey());

    m_rememberBox = new QCheckBox(this);
    m_rememberBox->setObjectName(QStringLiteral("选择框1"));
    m_rememberBox->setGeometry(280, 260, 14, 14);

    m_rememberCaption = new QLabel(QStringLiteral("记住密码"), this);
    m_rememberCaption->setObjectName(QStringLiteral("透明标签4"));
    m_rememberCaption->setGeometry(304, 260, 56, 16);
    m_rememberCaption->setAttribute(Qt::WA_TranslucentBackground);
    m_rememberCaption->setBuddy(m_rememberBox);

    m_registerButton = new QPushButton(QStringLiteral("注册"), this);
    m_registerButton->setObjectName(QStringLiteral("按钮3"));
    m_registerButton->setGeometry(48, 254, 32, 24);

    m_okButton = new QPushButton(QStringLiteral("确  定"), this);
    m_okButton->setObjectName(QStringLiteral("按钮1"));
    m_okButton->setGeometry(368, 254, 48, 24);

    m_cancelButton = new QPushButton(QStringLiteral("取  消"), this);
    m_cancelButton->setObjectName(QStringLiteral("按钮2"));
    m_cancelButton->setGeometry(416, 254, 48, 24);

    setTabOrder(m_userBox, m_passwordBox);
    setTabOrder(m_passwordBox, m_rememberBox);
    setTabOrder(m_rememberBox, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_registerButton);

    // A press into either box is the user's signal that he is about to type there.
    m_userBox->installEventFilter(this);
    m_userBox->lineEdit()->installEventFilter(this);
    m_passwordBox->installEventFilter(this);

    connect(m_userBox, &QComboBox::activated, this, [this](int) { OnLoginUserSelected(); });
    // The remember box speaks for the user now in the box, chosen or typed, never for the one before.
    connect(m_userBox, &QComboBox::editTextChanged, this, [this](const QString &name) {
        if (!m_fillingUserList)
            showRememberFlagOf(name);
    });
    // Typing replaces whatever the box showed, the remembered-password mask included.
    connect(m_passwordBox, &QLineEdit::textEdited, this, [this] { m_maskShown = false; });
    connect(m_passwordBox, &QLineEdit::returnPressed, this, &LoginWindow::OnLoginOk);
    connect(m_okButton, &QPushButton::clicked, this, &LoginWindow::OnLoginOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &LoginWindow::OnLoginCancel);
    connect(m_registerButton, &QPushButton::clicked, this, &LoginWindow::OnLoginRegisterUser);
}

QString LoginWindow::databasePassword() const
{
    return m_values.settings ? m_values.settings->databasePassword : QString();
}

void LoginWindow::connectTable()
{
    if (DbConnectAccess(m_数据库连接, m_values.path(QStringLiteral("mbk.mdb")), databasePassword()) != 1)
        return;
    DbSetFilter(m_记录集, QString());
    DbSetConnection(m_记录集, m_数据库连接);
    DbOpenTable(m_记录集, kUserTable);
}

void LoginWindow::OnLoginWindowCreated()
{
    // The platform's own look serves as the window's visual style.
    connectTable();

    if (recordCount(m_记录集) < 2) {
        m_userBox->setEditText(QStringLiteral("请先注册用户"));
        return;
    }

    // Filling the list must not replace what the box shows.
    const QString shown = m_userBox->currentText();
    m_fillingUserList = true;
    m_userBox->clear();
    DbMoveFirst(m_记录集);
    DbSkip(m_记录集);
    const int users = recordCount(m_记录集) - 1;
    for (int i = 0; i < users; ++i) {
        QString name;
        DbReadText(m_记录集, kUserField, name);
        if (name != kLastUserRow)
            m_userBox->addItem(name);
        DbMoveNext(m_记录集);
    }
    m_userBox->setCurrentIndex(-1);
    m_userBox->setEditText(shown);
    m_fillingUserList = false;

    DbMoveFirst(m_记录集);
    if (DbFind(m_记录集, Criterion::equals(kUserField, kLastUserRow)) != 1)
        return;
    m_lastUserName.clear();
    DbReadText(m_记录集, kLevelField, m_lastUserName);
    if (m_lastUserName.isEmpty()) {
        m_userBox->setEditText(QString());
        return;
    }

    m_userBox->setEditText(m_lastUserName);
    showPasswordOf(m_lastUserName);
}

bool LoginWindow::findUser(const QString &typed, QString *storedName)
{
    // The name as typed first (it may be an old name with a space of its own), then trimmed.
    for (const QString &name : {typed, typed.trimmed()}) {
        if (name == kLastUserRow)
            return false;
        DbMoveFirst(m_记录集);
        if (DbFind(m_记录集, Criterion::equals(kUserField, name)) == 1) {
            if (storedName)
                *storedName = name;
            return true;
        }
    }
    return false;
}

bool LoginWindow::storedRememberFlag(const QString &userName)
{
    bool flag = false;
    if (findUser(userName))
        DbReadBool(m_记录集, kRememberField, flag);
    return flag;
}

void LoginWindow::showRememberFlagOf(const QString &userName)
{
    m_rememberBox->setChecked(storedRememberFlag(userName));
}

void LoginWindow::showPasswordOf(const QString &userName)
{
    const bool found = findUser(userName);
    m_rememberPasswordFlag = false;
    if (found)
        DbReadBool(m_记录集, kRememberField, m_rememberPasswordFlag);
    m_rememberBox->setChecked(m_rememberPasswordFlag);
    if (found && m_rememberPasswordFlag) {
        QString storedHash;
        DbReadText(m_记录集, kPasswordField, storedHash);
        m_values.userPassword = storedHash;
        showRememberedMask(userName, storedHash);
    } else {
        showPasswordPlaceholder();
    }
}

void LoginWindow::showRememberedMask(const QString &userName, const QString &storedHash)
{
    EmptyPasswordBox(m_passwordBox);
    m_passwordBox->setText(kRememberedMask);
    m_maskShown = true;
    m_maskedUser = userName;
    m_maskedHash = storedHash;
}

void LoginWindow::showPasswordPlaceholder()
{
    // Empty, the box shows its design text as a placeholder, in light grey.
    EmptyPasswordBox(m_passwordBox);
    setTextColour(m_passwordBox, lightGrey());
    m_maskShown = false;
    m_maskedUser.clear();
    m_maskedHash.clear();
}

void LoginWindow::OnLoginUserBoxPressed()
{
    m_userBox->setEditText(QString());
    setTextColour(m_userBox->lineEdit(), Qt::black);
}

void LoginWindow::OnLoginPasswordBoxPressed()
{
    EmptyPasswordBox(m_passwordBox);
    setTextColour(m_passwordBox, Qt::black);
    m_maskShown = false;
}

void LoginWindow::OnLoginUserSelected()
{
    showPasswordOf(m_userBox->currentText());
}

bool LoginWindow::signInAccepted(const QString &userName, const QString &storedHash) const
{
    // The untouched mask stands for the password remembered for that user, and only while his
    // stored password is still the one it was shown for.
    if (m_maskShown && userName == m_maskedUser)
        return IsPasswordHash(storedHash) && storedHash == m_maskedHash;
    return VerifyPassword(storedHash, m_passwordBox->text());
}

void LoginWindow::OnLoginOk()
{
    Prompter &prompter = *m_values.prompter;
    connectTable();

    // Whatever the outcome, what was typed does not stay in the box.
    struct EmptyOnExit {
        LoginWindow &window;
        ~EmptyOnExit()
        {
            EmptyPasswordBox(window.m_passwordBox);
            window.m_maskShown = false;
        }
    } emptyOnExit{*this};

    QString userName;
    // The last-user row has no password; it is never a user one can sign in as.
    if (!findUser(m_userBox->currentText(), &userName)) {
        prompter.message(this, QStringLiteral("用户名错误。"));
        return;
    }

    QString storedHash;
    QString level;
    bool storedFlag = false;
    DbReadText(m_记录集, kPasswordField, storedHash);
    DbReadText(m_记录集, kLevelField, level);
    DbReadBool(m_记录集, kRememberField, storedFlag);
    m_values.userPassword = storedHash;
    if (!signInAccepted(userName, storedHash)) {
        prompter.message(this, QStringLiteral("用户名或密码错误！"));
        return;
    }
    m_values.userLevel = level;

    // Only what changes is written, so a run directory that cannot be written still signs in.
    bool stored = true;
    const bool remember = m_rememberBox->isChecked();
    if (remember != storedFlag)
        stored = DbWriteBool(m_记录集, kRememberField, remember) == 1 && DbUpdate(m_记录集) == 1;
    if (!stored)
        connectTable(); // drops the write that could not be stored, which would block every move

    DbMoveFirst(m_记录集);
    if (DbFind(m_记录集, Criterion::equals(kUserField, kLastUserRow)) == 1) {
        QString lastUser;
        DbReadText(m_记录集, kLevelField, lastUser);
        if (lastUser != userName) {
            const bool written = DbWriteText(m_记录集, kLevelField, userName) == 1 && DbUpdate(m_记录集) == 1;
            if (!written)
                connectTable();
            stored = stored && written;
        }
    } else {
        prompter.message(this, QStringLiteral("查找失败。"));
    }
    if (!stored)
        prompter.message(this, QStringLiteral("mbk.mdb 无法写入（文件或程序目录可能是只读的）：这次登录的"
                                              "“记住密码”和上次登录的用户没有保存。"));

    m_values.currentUserName = userName;
    DbMoveFirst(m_记录集);
    readOrAskHospitalName();

    if (m_openMainWindow)
        m_openMainWindow(m_values, *this);
    else
        close();
}

QString LoginWindow::databasesThatDoNotOpen() const
{
    struct File {
        QString name;
        QString table;
    };
    const File files[] = {{QStringLiteral("mbk.mdb"), kUserTable}, {QStringLiteral("库.mdb"), QStringLiteral("备份")}};
    QStringList lines;
    for (const File &file : files) {
        const QString path = m_values.path(file.name);
        const QString problem = DatabaseOpenProblem(path, databasePassword(), file.table);
        if (!problem.isEmpty())
            lines << QStringLiteral("%1（%2）：%3").arg(file.name, path, problem);
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("数据库文件打不开：\r\n\r\n") + lines.join(QStringLiteral("\r\n"))
           + QStringLiteral("\r\n\r\n这些文件能打开之前，程序不能正常使用。请检查设置.ini 中的数据库密码"
                            "（database/password）和这些文件本身，见说明文件中“数据库文件打不开时”一节。");
}

void LoginWindow::reportDatabasesThatDoNotOpen()
{
    const QString text = databasesThatDoNotOpen();
    if (!text.isEmpty())
        m_values.prompter->message(this, text);
}

void LoginWindow::readOrAskHospitalName()
{
    bool opened = false;
    if (DbConnectAccess(m_数据库连接, m_values.path(QStringLiteral("库.mdb")), databasePassword()) == 1) {
        DbSetConnection(m_记录集, m_数据库连接);
        opened = DbOpenTable(m_记录集, QStringLiteral("备份")) == 1;
    }
    DbMoveFirst(m_记录集);
    const QString field = QStringLiteral("医院名称");
    QString hospitalName;
    DbReadText(m_记录集, field, hospitalName);
    m_values.hospitalName = hospitalName;
    if (!hospitalName.isEmpty())
        return;
    // A 库.mdb that does not read is no first use: the start message has named it, and a name typed
    // now could not be stored.
    if (QFile::exists(m_values.path(QStringLiteral("库.mdb"))) && (!opened || DbFailed(m_数据库连接) == 1))
        return;

    QString answer;
    m_values.prompter->input(this, QStringLiteral("欢迎使用"),
                             QStringLiteral("你是首次使用本程序，请先输入你所在医院名称！"), QString(),
                             &answer);
    m_values.hospitalName = answer;
    // Success is told only once the name is really stored.
    if (DbWriteText(m_记录集, field, answer) == 1 && DbUpdate(m_记录集) == 1)
        m_values.prompter->message(this, QStringLiteral("填写成功"));
    DbMoveLast(m_记录集);
}

void LoginWindow::OnLoginCancel()
{
    close();
}

void LoginWindow::OnLoginRegisterUser()
{
    UserAdminWindow window(m_values, UserAdminWindow::Access::BeforeSignIn, this);
    window.exec();
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Typing while the remembered-password mask shows replaces it whole, however the box got the
    // focus: the mask is never part of a typed password.
    if (watched == m_passwordBox && m_maskShown && event->type() == QEvent::KeyPress
        && editsText(static_cast<QKeyEvent *>(event))) {
        EmptyPasswordBox(m_passwordBox);
        m_maskShown = false;
    }
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_passwordBox)
            OnLoginPasswordBoxPressed();
        else if (watched == m_userBox || watched == m_userBox->lineEdit())
            OnLoginUserBoxPressed();
    }
    return QWidget::eventFilter(watched, event);
}

void LoginWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kStrip);
    painter.drawPixmap(0, 0, m_background);
}

} // namespace corvalen
