#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace corvalen {

struct Settings;

/**
 * "软件更新": the installation's update notice and a link button captioned with the update site's
 * address. The link closes the window first and then hands the address to ShellOpenUrl, which opens
 * only web addresses; its result is not reported.
 */
class UpdateInfoWindow final : public QDialog {
public:
    UpdateInfoWindow(QWidget *parent, const Settings &settings);

    QPlainTextEdit *noticeBox() const { return m_notice; }
    QPushButton *linkButton() const { return m_link; }

    void OnUpdateInfoOpenHomePage();
    void OnUpdateInfoExit();

private:
    QString m_siteUrl;
    QPlainTextEdit *m_notice = nullptr;
    QPushButton *m_link = nullptr;
};

} // namespace corvalen
