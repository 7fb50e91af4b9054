/*
 * Tests the About message and the update-information window. OnMenuAbout sends its message to a
 * ScriptedPrompter, which records each prompt instead of showing it. The update window is built
 * from a Settings value, and the tests click its buttons directly. An OpenerProbe takes the place
 * of the shell's URL opener, so no address ever reaches a browser. Together the tests check three
 * things: only http and https addresses are handed on, the window is already hidden when the
 * opener runs, and the window closes whether or not anything was opened.
 */
#include "qstringprint.h"
#include "aboutbox.h"
#include "programvalues.h"
#include "referencemenu.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "shell.h"
#include "testrundir.h"
#include "updateinfowindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvalen;

namespace {

// Records what would have gone to the browser, and whether the window was still showing then.
class OpenerProbe {
public:
    // The previous opener is kept and restored by the destructor, so a probe must live until the
    // last click it records. `watched` points to a pointer so the window can be named after the
    // probe exists; the modal test fills it only once the window is running.
    explicit OpenerProbe(QWidget **watched = nullptr)
    {
        m_previous = SetShellUrlOpener([this, watched](const QUrl &url) {
            opened << url.toString();
            windowVisibleAtOpen = watched && *watched && (*watched)->isVisible();
            // Returning false reports that the address could not be opened.
            return false; // no browser: the program must go on as if nothing happened
        });
    }
    ~OpenerProbe() { SetShellUrlOpener(m_previous); }
    QStringList opened;
    // Overwritten on every open; a probe without a watched window always records false here.
    bool windowVisibleAtOpen = true;

private:
    UrlOpener m_previous;
};

// The About text is six spaces, the product name and the version, then a blank line and the rights
// line from settings. Split on '\n' that gives three lines, with no title, an information icon and
// an Ok button.
TEST(AboutBox, ProductNameEmptyLineAndRightsLine)
{
    test::TestRunDir run;
    test::ScriptedPrompter prompter;
    Settings settings = Settings::load(run.path());
    settings.aboutRightsLine = QStringLiteral("某某医院 版权所有");
    ProgramValues values;
    values.runDirectory = run.path();
    values.prompter = &prompter;
    values.settings = &settings;

    OnMenuAbout(nullptr, values);
    ASSERT_EQ(prompter.calls.size(), 1);
    const auto &call = prompter.calls[0];
    EXPECT_EQ(call.kind, test::ScriptedPrompter::Call::Message);
    // The version is the build's own, the one `corvalen --version` gives.
    EXPECT_EQ(call.text, QStringLiteral("      电子Corvalen ") + ProgramVersion() + QStringLiteral("\n\n某某医院 版权所有"));
    EXPECT_EQ(call.text.split(QLatin1Char('\n')).size(), 3);
    EXPECT_TRUE(call.title.isEmpty());
    EXPECT_EQ(call.icon, Prompter::Icon::Information);
    EXPECT_EQ(call.buttons, Prompter::Buttons::Ok);
    EXPECT_EQ(AboutText(QStringLiteral("x")), QStringLiteral("      电子Corvalen ") + ProgramVersion() + QStringLiteral("\n\nx"));
    // The version must be three dot-separated numbers, for example 1.4.0.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$")).match(ProgramVersion()).hasMatch())
        << ProgramVersion().toStdString();
}

// Builds settings without a run directory, with a notice of the form "感谢使用！\r\n主页：<url>".
Settings UpdateSettings(const QString &url)
{
    Settings settings;
    settings.updateNotice = QStringLiteral("感谢使用！\r\n主页：") + url;
    settings.updateSiteUrl = url;
    return settings;
}

TEST(UpdateInfoWindow, ShowsTheNoticeAndTheAddress)
{
    const Settings settings = UpdateSettings(QStringLiteral("https://updates.example.org/"));
    UpdateInfoWindow window(nullptr, settings);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("软件更新"));
    EXPECT_EQ(window.size(), QSize(350, 266));
    EXPECT_EQ(window.noticeBox()->size(), QSize(344, 192));
    // The CRLF in the notice shows as a single '\n' in the box's plain text.
    EXPECT_EQ(window.noticeBox()->toPlainText(), QStringLiteral("感谢使用！\n主页：https://updates.example.org/"));
    EXPECT_EQ(window.linkButton()->text(), QStringLiteral("https://updates.example.org/"));
    EXPECT_NE(window.findChild<QPushButton *>(QStringLiteral("退出")), nullptr);
    // The exit button is found by its object name "退出"; its label carries a space, "退 出".
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("退出"))->text(), QStringLiteral("退 出"));
}

TEST(UpdateInfoWindow, TheLinkClosesTheWindowBeforeTheAddressIsOpened)
{
    const Settings settings = UpdateSettings(QStringLiteral("https://updates.example.org/"));
    UpdateInfoWindow window(nullptr, settings);
    QWidget *watched = &window;
    OpenerProbe probe(&watched);
    window.show();
    ASSERT_TRUE(window.isVisible());
    window.linkButton()->click();
    EXPECT_EQ(probe.opened, QStringList{QStringLiteral("https://updates.example.org/")});
    // The opener saw the window already hidden, so the window is closed before the address is
    // handed on.
    EXPECT_FALSE(probe.windowVisibleAtOpen);
    EXPECT_FALSE(window.isVisible());
}

TEST(UpdateInfoWindow, ModalRunEndsAfterTheLinkEvenWithoutABrowser)
{
    test::TestRunDir run;
    test::ScriptedPrompter prompter;
    const Settings settings = UpdateSettings(QStringLiteral("http://updates.example.org/news"));
    ProgramValues values;
    values.runDirectory = run.path();
    values.prompter = &prompter;
    values.settings = &settings;
    QWidget *watched = nullptr;
    OpenerProbe probe(&watched);
    // A zero timer fires only once the modal loop inside OnMenuUpdateInfo processes events. By
    // then the window is the active modal widget and can be clicked. An ASSERT here leaves only
    // the lambda.
    QTimer::singleShot(0, [&] {
        watched = QApplication::activeModalWidget();
        auto *window = dynamic_cast<UpdateInfoWindow *>(watched);
        ASSERT_NE(window, nullptr);
        window->linkButton()->click();
    });
    OnMenuUpdateInfo(nullptr, values); // returns only once the window has closed
    EXPECT_EQ(probe.opened, QStringList{QStringLiteral("http://updates.example.org/news")});
    EXPECT_FALSE(probe.windowVisibleAtOpen);
    // A failed open raises no message to the user.
    EXPECT_TRUE(prompter.calls.isEmpty());
}

TEST(UpdateInfoWindow, ExitClosesWithoutOpening)
{
    const Settings settings = UpdateSettings(QStringLiteral("https://updates.example.org/"));
    UpdateInfoWindow window(nullptr, settings);
    OpenerProbe probe;
    window.show();
    window.findChild<QPushButton *>(QStringLiteral("退出"))->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(probe.opened.isEmpty());
}

TEST(UpdateInfoWindow, ANonWebAddressIsNotOpenedButTheWindowStillCloses)
{
    for (const char *address : {"file:///C:/Windows/system32/cmd.exe", "C:\\程序\\更新.exe", "javascript:alert(1)",
                                "ftp://updates.example.org/", "", "https://", "mailto:a@example.org"}) {
        SCOPED_TRACE(address);
        const Settings settings = UpdateSettings(QString::fromUtf8(address));
        UpdateInfoWindow window(nullptr, settings);
        OpenerProbe probe;
        window.show();
        window.linkButton()->click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(probe.opened.isEmpty());
    }
}

TEST(UpdateInfoWindow, DefaultNoticeEndsWithTheDefaultSiteItOpens)
{
    test::TestRunDir run;
    const Settings defaults = Settings::load(run.path());
    // The default notice must end with the very address the link opens, and that address must
    // count as a web address.
    EXPECT_TRUE(defaults.updateNotice.endsWith(defaults.updateSiteUrl));
    EXPECT_TRUE(defaults.updateNotice.startsWith(QStringLiteral("感谢您使用")));
    EXPECT_TRUE(IsWebAddress(defaults.updateSiteUrl));
    EXPECT_FALSE(defaults.aboutRightsLine.isEmpty());
}

TEST(ShellOpenUrl, OnlyHttpAndHttpsAddressesAreHandedOn)
{
    // IsWebAddress accepts http and https in any letter case and ignores surrounding spaces. It
    // rejects other schemes, bare host names and paths, and "http:relative".
    const struct { const char *address; bool web; } cases[] = {
        {"https://corvalen.example.org/", true},
        {"http://192.168.1.10:8080/update", true},
        {"HTTPS://Example.org/a?b=c", true},
        {"  https://example.org/  ", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"example.org", false},
        {"ftp://example.org/", false},
        {"http:relative", false},
        {"", false},
    };
    OpenerProbe probe;
    for (const auto &c : cases) {
        EXPECT_EQ(IsWebAddress(QString::fromUtf8(c.address)), c.web) << c.address;
        // Cleared for each case, so the count reflects only this address: one call when
        // IsWebAddress accepts it, none otherwise.
        probe.opened.clear();
        ShellOpenUrl(QString::fromUtf8(c.address));
        EXPECT_EQ(probe.opened.size(), c.web ? 1 : 0) << c.address;
    }
}

} // namespace
