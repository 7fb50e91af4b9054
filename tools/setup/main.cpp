// corvalen-setup <runDirectory> [dataDirectory]: lays out or completes a run directory. It only adds
// what is missing, so it is safe to run over a ward's working installation after every update.
#include "platform/installation.h"
#include "platform/settings.h"
#include "documents/templatesource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString findDataDirectory(const QString &given)
{
    if (!given.isEmpty())
        return given;
    // Beside the installed program first (a packaged installation), then the source tree it was built from.
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    if (QFileInfo(besideProgram).isDir())
        return besideProgram;
    return QString::fromUtf8(CORVALEN_DATA_DIR);
}

QString findTemplatesDirectory(const QString &dataDirectory)
{
    // The template sources travel beside the data folder, in the source tree and in a packaged copy.
    const QString beside = QDir(dataDirectory).filePath(QStringLiteral("../templates"));
    if (QFileInfo(beside).isDir())
        return QDir::cleanPath(beside);
    return QString::fromUtf8(CORVALEN_TEMPLATES_DIR);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        err << "用法：corvalen-setup <运行目录> [数据文件夹]\n";
        return 2;
    }
    const QString runDirectory = QDir::cleanPath(QDir::current().absoluteFilePath(args.at(1)));
    const QString dataDirectory = findDataDirectory(args.size() == 3 ? args.at(2) : QString());

    // The password is the installation's setting; it is handed to the engine and never printed.
    const corvalen::Settings settings = corvalen::Settings::load(runDirectory);
    QString error;
    corvalen::InstallReport report;
    bool ok = corvalen::InstallRunDirectory(runDirectory, dataDirectory, settings.databasePassword, &error,
                                                  &report);

    // Format templates are built from their sources only where the .ewd is missing: a ward's edited
    // template is never replaced.
    QStringList writtenTemplates;
    if (ok) {
        QString templateError;
        const int built = corvalen::BuildMissingFormatTemplates(
            QDir(findTemplatesDirectory(dataDirectory)).filePath(QStringLiteral("格式模板")),
            QDir(runDirectory).filePath(QStringLiteral("格式模板")), &templateError, &writtenTemplates);
        if (built < 0) {
            ok = false;
            error = templateError;
        }
    }
    // The sample cases' documents are built the same way, from their sources beside the templates.
    if (ok) {
        QString sampleError;
        QStringList writtenSamples;
        const int built = corvalen::BuildMissingFormatTemplates(
            QDir(findTemplatesDirectory(dataDirectory)).filePath(QStringLiteral("模板库")),
            QDir(runDirectory).filePath(QStringLiteral("模板库")), &sampleError, &writtenSamples);
        if (built < 0) {
            ok = false;
            error = sampleError;
        }
        writtenTemplates += writtenSamples;
    }
    report.copiedFiles += writtenTemplates;

    out << "运行目录：" << runDirectory << "\n";
    for (const QString &name : report.createdDatabases)
        out << "  新建数据库 " << name << "\n";
    for (const QString &table : report.createdTables)
        out << "  新建数据表 " << table << "\n";
    if (!report.copiedFiles.isEmpty())
        out << "  复制文件 " << report.copiedFiles.size() << " 个\n";
    if (report.createdDatabases.isEmpty() && report.createdTables.isEmpty() && report.copiedFiles.isEmpty() && ok)
        out << "  已是完整安装，未作任何改动。\n";
    out.flush();
    if (!ok) {
        err << "安装失败：" << error << "\n";
        return 1;
    }
    out << "安装完成。\n";
    return 0;
}
