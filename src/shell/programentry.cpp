#include "programentry.h"

#include "loginwindow.h"
#include "platform/commandline.h"
#include "platform/document/fonts.h"
#include "platform/installation.h"
#include "mainwindow.h"
#include "mainwindowcommands.h"
#include "programvalues.h"
#include "prompter.h"
#include "settings.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <sys/stat.h>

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

const char *const kUsage = "用法：corvalen [--help] [--version]\n";
const char *const kHelp =
    "电子Corvalen：病区在院病人登记与住院病历书写。\n"
    "\n"
    "程序所在的文件夹就是它的运行目录：三个数据库、设置.ini 和文件夹 格式模板、病历库、模板库、\n"
    "病历模板 都在其中（用 corvalen-setup 安装）。同一运行目录同一时间只能运行一个程序。\n"
    "启动失败等窗口无法显示的错误写在运行目录的 corvalen.log 中。\n"
    "\n"
    "选项：\n"
    "  -h, --help     显示本说明。\n"
    "  --version      显示版本。\n";

// The log is written from Qt's message handler, which has no context pointer of its own.
QString g_startLogDirectory;
bool g_startCompleted = false;
QtMessageHandler g_previousHandler = nullptr;

/** Until the display is set up, every warning may explain a failed start; later only errors. */
void LogToRunDirectory(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    const bool logged = type == QtCriticalMsg || type == QtFatalMsg || (type == QtWarningMsg && !g_startCompleted);
    if (logged && !g_startLogDirectory.isEmpty())
        AppendToStartLog(g_startLogDirectory, message);
}

/** The folder of the program file, known before the application object exists. */
QString ProgramFolder(const char *argv0)
{
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QFileInfo(executable.isEmpty() ? QString::fromLocal8Bit(argv0) : executable).absolutePath();
}

} // namespace

QString StartLogPath(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(QStringLiteral("corvalen.log"));
}

void AppendToStartLog(const QString &runDirectory, const QString &text)
{
    const QString path = StartLogPath(runDirectory);
    // Kept small: the newest lines matter, the file is read by a person.
    constexpr qint64 kLogLimit = 512 * 1024;
    if (QFileInfo(path).size() > kLogLimit) {
        QFile::remove(path + QStringLiteral(".old"));
        QFile::rename(path, path + QStringLiteral(".old"));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + text
                + QLatin1Char('\n'))
                   .toUtf8());
}

bool TakeRunDirectory(RunDirectoryLock &lock, Prompter &prompter)
{
    if (lock.tryLock() != RunDirectoryLock::Result::InUse)
        return true;
    const QString message = RunDirectoryInUseMessage(lock);
    AppendToStartLog(lock.runDirectory(), message);
    prompter.message(nullptr, message, {}, Prompter::Icon::Warning);
    return false;
}

int ProgramEntry(int argc, char **argv)
{
    // Answered before the application object exists, so they need no display. Qt's own options
    // are only known once it has taken them out, which is when an unknown one is refused.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-h" || argument == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::puts(VersionLine(QStringLiteral("corvalen")).toLocal8Bit().constData());
            return 0;
        }
    }

    // Records, databases, journals and the lock: the ward account's only.
    ::umask(077);
    const QString runDirectory = ProgramFolder(argv[0]);
    g_startLogDirectory = runDirectory;
    g_previousHandler = qInstallMessageHandler(&LogToRunDirectory);

    QApplication app(argc, argv);
    // The display is there: the warnings of its set-up explained a failed start, later ones are noise.
    g_startCompleted = true;
    QApplication::setApplicationName(QStringLiteral("Corvalen"));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setDesktopFileName(QStringLiteral("corvalen"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvalen.png")));

    const CommandLine line = CommandLine::parse(QApplication::arguments().mid(1), {}, 0);
    if (!line.error.isEmpty()) {
        std::fputs(("corvalen：" + line.error + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }

    QtPrompter prompter;
    RunDirectoryLock lock(runDirectory);
    if (!TakeRunDirectory(lock, prompter))
        return 1;

    // The standard dialogs speak Chinese like the rest of the program.
    QTranslator qtCatalog;
    if (qtCatalog.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtCatalog);

    // Documents name Windows faces; map them before any document is laid out.
    doc::InstallFontSubstitutions();

    ProgramValues values;
    values.runDirectory = runDirectory;
    const Settings settings = Settings::load(values.runDirectory);
    values.settings = &settings;
    values.prompter = &prompter;
    if (const QString warning = Settings::exposedPasswordWarning(values.runDirectory); !warning.isEmpty())
        prompter.message(nullptr, warning, QString(), Prompter::Icon::Warning, Prompter::Buttons::Ok);

    // The program-wide values live in this frame, so they are released when the loop has ended
    // and every window that refers to them is gone.
    LoginWindow login(values, &OpenMainWindowModally);
    login.show();
    // A file that does not open is named once, so a wrong database password does not pass for
    // forgotten user passwords.
    login.reportDatabasesThatDoNotOpen();
    // Ends when the last window is closed: "取  消" in the login window, or the main window.
    return QApplication::exec();
}

} // namespace corvalen
