#include "programentry.h"

#include "loginwindow.h"
#include "platform/document/fonts.h"
#include "mainwindow.h"
#include "mainwindowcommands.h"
#include "patientjournal.h"
#include "programvalues.h"
#include "prompter.h"
#include "settings.h"

#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvalen {

namespace {

/** Ends a local event loop once the watched window is closed for good (not merely minimised). */
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget &window, QEventLoop &loop) : m_window(window), m_loop(loop)
    {
        m_window.installEventFilter(this);
    }
    ~CloseWatcher() override { m_window.removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Hide && !m_window.isVisible())
            m_loop.quit();
        return false;
    }

private:
    QWidget &m_window;
    QEventLoop &m_loop;
};

/**
 * Loads the main window modally. It is shown before the login window closes, so that the program
 * never passes through a moment without a window (which would end it).
 */
void OpenMainWindowModally(ProgramValues &values, QWidget &loginWindow)
{
    MainWindow mainWindow(values);
    InstallMainWindowCommands(mainWindow, values);
    mainWindow.setWindowModality(Qt::ApplicationModal);
    mainWindow.show();
    loginWindow.close();
    QEventLoop loop;
    const CloseWatcher watcher(mainWindow, loop);
    if (mainWindow.isVisible())
        loop.exec();
}

} // namespace

int ProgramEntry(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalen"));

    // The standard dialogs speak Chinese like the rest of the program.
    QTranslator qtCatalog;
    if (qtCatalog.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtCatalog);

    // Documents name Windows faces; map them before any document is laid out.
    doc::InstallFontSubstitutions();

    ProgramValues values;
    values.runDirectory = QApplication::applicationDirPath();
    const Settings settings = Settings::load(values.runDirectory);
    values.settings = &settings;
    QtPrompter prompter;
    values.prompter = &prompter;

    // The program-wide values live in this frame, so they are released when the loop has ended
    // and every window that refers to them is gone.
    LoginWindow login(values, &OpenMainWindowModally);
    login.show();
    // A file that does not open is named once, so a wrong database password does not pass for
    // forgotten user passwords.
    login.reportDatabasesThatDoNotOpen();
    // What a kill cut short is finished or undone before anybody works with the register.
    FinishInterruptedChanges(values, &login);
    // Ends when the last window is closed: "取  消" in the login window, or the main window.
    return QApplication::exec();
}

} // namespace corvalen
