#pragma once

// The real programs of this build, run as child processes: the program on a run directory of a
// test, and the setup tool as a ward's IT person runs it.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace corvalen::test {

/** A program of this build: in bin/ of the build folder, beside tests/ that holds the test programs. */
inline QString BuiltProgram(const QString &name)
{
    const QString build = qEnvironmentVariable("CORVALEN_BINARY_DIR");
    const QString bin = build.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")
                                        : build + QStringLiteral("/bin");
    return QDir::cleanPath(QDir(bin).filePath(name));
}

/** The build folder of this build. */
inline QString BuildFolder()
{
    return QFileInfo(BuiltProgram(QStringLiteral("corvalen"))).dir().filePath(QStringLiteral(".."));
}

/**
 * Puts the program into folder, as an installation does, so that folder is its run directory:
 * a hard link where the file system allows it, else a copy. Returns the path, empty on failure.
 */
inline QString PlaceProgram(const QString &name, const QString &folder)
{
    const QString target = QDir(folder).filePath(name);
    if (::link(QFile::encodeName(BuiltProgram(name)).constData(), QFile::encodeName(target).constData()) == 0
        || QFile::copy(BuiltProgram(name), target))
        return target;
    return {};
}

inline QProcessEnvironment ChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // As on a desktop session, where the runtime folder is always given.
    const QString runtime = QDir::temp().filePath(QStringLiteral("corvalen-test-runtime-%1").arg(::getuid()));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

/** Runs a program to its end with the given standard input (closed after it). */
inline ToolRun RunTool(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                       const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(ChildEnvironment());
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    ToolRun result;
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    process.closeWriteChannel();
    result.finished = process.waitForFinished(120000);
    if (!result.finished)
        process.kill();
    process.waitForFinished(5000);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

/**
 * A real copy of the program running on a run directory, from its start until it holds the run
 * directory's lock; killed with SIGKILL (the way a crash or a power cut ends it) when the test asks
 * or at the end.
 */
class RunningProgram {
public:
    ~RunningProgram() { kill(); }

    bool start(const QString &runDirectory)
    {
        const QString program = PlaceProgram(QStringLiteral("corvalen"), runDirectory);
        if (program.isEmpty())
            return false;
        m_process.setProcessEnvironment(ChildEnvironment());
        m_process.setWorkingDirectory(runDirectory);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
        if (!m_process.waitForStarted(10000))
            return false;
        const QString lock = QDir(runDirectory).filePath(QStringLiteral("corvalen.lock"));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && m_process.state() == QProcess::Running) {
            if (QFileInfo(lock).size() > 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    qint64 pid() const { return m_process.processId(); }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

} // namespace corvalen::test
