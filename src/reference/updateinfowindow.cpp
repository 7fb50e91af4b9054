/*
 * Builds the update dialog from the settings. The notice has its Windows line ends turned into
 * single ones and goes into a fixed read-only box. The site address becomes the caption of a flat,
 * underlined link button next to an exit button. The address is copied into m_siteUrl at
 * construction, and the link's handler closes the dialog before passing that copy to ShellOpenUrl;
 * the exit button only closes.
 */
#include "updateinfowindow.h"

#include "settings.h"
#include "shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvalen {

UpdateInfoWindow::UpdateInfoWindow(QWidget *parent, const Settings &settings)
    : QDialog(parent), m_siteUrl(settings.updateSiteUrl)
{
    setWindowTitle(QStringLiteral("软件更新"));
    setFixedSize(350, 266);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 6);
    m_notice = new QPlainTextEdit(this);
    m_notice->setObjectName(QStringLiteral("编辑框1"));
    m_notice->setReadOnly(true);
    // 344 is the window's 350 width less the layout's 3 + 3 side margins, so the box fills the
    // width exactly.
    m_notice->setFixedSize(344, 192);
    // The settings file may hold the notice with Windows line ends.
    QString notice = settings.updateNotice;
    notice.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_notice->setPlainText(notice);
    layout->addWidget(m_notice);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("现在登录"), this));
    m_link = new QPushButton(m_siteUrl, this);
    m_link->setObjectName(QStringLiteral("超级按钮1"));
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    // Without auto-default, focusing this button does not make it the dialog's default, so Enter
    // does not open the site.
    m_link->setAutoDefault(false);
    m_link->setStyleSheet(QStringLiteral("QPushButton { color: #0000CC; text-decoration: underline; border: none; }"));
    // Stretch 1 gives the link the spare width, keeping the exit button at the right edge.
    row->addWidget(m_link, 1, Qt::AlignLeft);
    auto *exit = new QPushButton(QStringLiteral("退 出"), this);
    exit->setObjectName(QStringLiteral("退出"));
    exit->setAutoDefault(false);
    row->addWidget(exit);
    layout->addLayout(row);

    connect(m_link, &QPushButton::clicked, this, [this] { OnUpdateInfoOpenHomePage(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnUpdateInfoExit(); });
}

void UpdateInfoWindow::OnUpdateInfoOpenHomePage()
{
    // Closed first, so the main window takes input again whatever the browser does.
    close();
    ShellOpenUrl(m_siteUrl);
}

void UpdateInfoWindow::OnUpdateInfoExit()
{
    close();
}

} // namespace corvalen
