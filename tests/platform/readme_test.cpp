// The READMEs tell a ward how to keep the rows the program only reads. Their commands are run here
// against a fresh installation exactly as written, so that they cannot drift from the tables.

#include "testrundir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <vector>

using corvalen::test::TestRunDir;

namespace {

struct ReadmeScript {
    QString source;          // README it comes from, for the failure message
    QString program;         // sqlite3 or sqlcipher
    QString database;        // file name in the run directory
    QStringList statements;  // as written, one per line
};

QString SourceFile(const QString &relative)
{
    return QDir(QStringLiteral(CORVALEN_SOURCE_DIR)).filePath(relative);
}

QStringList ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

/**
 * The commands of a README's indented blocks: one-line `sqlite3 <path>/<db> "<sql>"` commands, and
 * interactive `sqlcipher <path>/<db>` sessions whose statements follow (with or without the
 * `sqlite>` prompt) up to `.quit` or the end of the block.
 */
std::vector<ReadmeScript> ScriptsOf(const QString &relative)
{
    static const QRegularExpression oneLine(QStringLiteral(R"re(^    (sqlite3|sqlcipher) (?:\S*/)?(\S+\.mdb) "(.*)"\s*$)re"));
    static const QRegularExpression session(QStringLiteral(R"re(^    (sqlite3|sqlcipher) (?:\S*/)?(\S+\.mdb)\s*$)re"));
    std::vector<ReadmeScript> scripts;
    const QStringList lines = ReadLines(SourceFile(relative));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto m = oneLine.match(lines[i]); m.hasMatch()) {
            scripts.push_back({relative, m.captured(1), m.captured(2), {m.captured(3)}});
            continue;
        }
        const auto m = session.match(lines[i]);
        if (!m.hasMatch())
            continue;
        ReadmeScript script{relative, m.captured(1), m.captured(2), {}};
        for (++i; i < lines.size() && lines[i].startsWith(QStringLiteral("    ")); ++i) {
            QString statement = lines[i].trimmed();
            if (statement.startsWith(QStringLiteral("sqlite>")))
                statement = statement.mid(7).trimmed();
            if (statement == QStringLiteral(".quit"))
                break;
            if (!statement.isEmpty())
                script.statements << statement;
        }
        scripts.push_back(script);
    }
    return scripts;
}

/** Runs a script through its command-line tool; the tool's error output, or empty on success. */
QString RunScript(const ReadmeScript &script, const QString &runDirectory, const QString &password,
                  const QString &backupFolder)
{
    QStringList input;
    for (QString statement : script.statements) {
        // A backup goes where the README says only on a ward's machine; here into the test's folder.
        if (statement.startsWith(QStringLiteral(".backup "))) {
            const QString target = statement.mid(8).trimmed().remove(QLatin1Char('"'));
            statement = QStringLiteral(".backup \"%1\"").arg(QDir(backupFolder).filePath(QFileInfo(target).fileName()));
        }
        // The READMEs write the key as a stand-in; the installation's own is given instead.
        if (statement.startsWith(QStringLiteral("PRAGMA key"), Qt::CaseInsensitive)) {
            if (password.isEmpty())
                continue;
            statement = QStringLiteral("PRAGMA key = '%1';").arg(password);
        }
        input << statement;
    }
    QProcess tool;
    tool.setProgram(script.program);
    tool.setArguments({QStringLiteral("-bail"), QDir(runDirectory).filePath(script.database)});
    tool.start();
    if (!tool.waitForStarted(10000))
        return QStringLiteral("%1 did not start").arg(script.program);
    tool.write((input.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000))
        return QStringLiteral("%1 did not finish").arg(script.program);
    const QString errors = QString::fromUtf8(tool.readAllStandardError()).trimmed();
    if (tool.exitCode() != 0 || !errors.isEmpty())
        return errors.isEmpty() ? QStringLiteral("exit code %1").arg(tool.exitCode()) : errors;
    return {};
}

} // namespace

TEST(ReadmeCommands, RunAsWrittenOnAFreshInstallation)
{
    std::vector<ReadmeScript> scripts = ScriptsOf(QStringLiteral("README.md"));
    for (ReadmeScript &script : ScriptsOf(QStringLiteral("data/README.md")))
        scripts.push_back(std::move(script));
    ASSERT_FALSE(scripts.empty()) << "the READMEs show no database command";

    // The one-line sqlite3 commands are for plain files; the sqlcipher sessions are shown with a key.
    TestRunDir plain;
    ASSERT_TRUE(plain.install()) << plain.installError().toStdString();
    TestRunDir encrypted;
    ASSERT_TRUE(encrypted.install(QStringLiteral("病区密码"))) << encrypted.installError().toStdString();
    QTemporaryDir backups;

    for (const ReadmeScript &script : scripts) {
        ASSERT_FALSE(QStandardPaths::findExecutable(script.program).isEmpty()) << script.program.toStdString();
        const bool keyed = script.program == QStringLiteral("sqlcipher");
        const QString errors = keyed ? RunScript(script, encrypted.path(), QStringLiteral("病区密码"), backups.path())
                                     : RunScript(script, plain.path(), {}, backups.path());
        EXPECT_TRUE(errors.isEmpty()) << script.source.toStdString() << ": "
                                      << script.statements.join(QLatin1Char(' ')).toStdString() << "\n  "
                                      << errors.toStdString();
    }
    // The README's backup of a running installation gives files that open.
    const QStringList copies = QDir(backups.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files);
    EXPECT_EQ(copies, (QStringList{QStringLiteral("mbk.mdb"), QStringLiteral("库.mdb"), QStringLiteral("操作规范.mdb")}));
    for (const QString &copy : copies) {
        QProcess check;
        check.start(QStringLiteral("sqlite3"), {QDir(backups.path()).filePath(copy), QStringLiteral("PRAGMA integrity_check;")});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()).trimmed(), QStringLiteral("ok")) << copy.toStdString();
    }
}
