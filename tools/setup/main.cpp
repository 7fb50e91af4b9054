// corvalen-setup lays out or completes a run directory, copies its data, and changes its database
// password. Laying out only adds what is missing, so it is safe to run over a ward's working
// installation after every update.
#include "platform/commandline.h"
#include "platform/installation.h"
#include "platform/settings.h"
#include "documents/templatesource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char *const kUsage = "用法：corvalen-setup [--backup <备份文件夹> | --set-password] <运行目录> [数据文件夹]\n";

const char *const kHelp =
    "把 <运行目录> 安装完整：三个数据库（mbk.mdb、库.mdb、操作规范.mdb）连同其数据表和初始数据，\n"
    "以及文件夹 格式模板、病历库、模板库、病历模板 和随程序提供的模板。只补上缺少的部分，\n"
    "从不改动病区已有的数据，因此每次更新程序后都可以再执行一次。程序运行时不能安装。\n"
    "\n"
    "选项：\n"
    "  --backup <备份文件夹>  把运行目录的数据（三个数据库、设置.ini 和四个文件夹）完整复制到一个\n"
    "                         新建的备份文件夹；程序运行时也可以备份。\n"
    "  --set-password         改变数据库密码：mbk.mdb 和 库.mdb 改用新密码加密（新密码为空则改为\n"
    "                         不加密的文件），新密码写入 设置.ini（只有本账户可读）。新密码从标准\n"
    "                         输入读入，不写在命令行上。程序须已退出。\n"
    "  -h, --help             显示本说明。\n"
    "  --version              显示版本。\n"
    "\n"
    "[数据文件夹] 默认为安装在程序旁的 share/corvalen/data。\n";

QString installedShare(const QString &folder)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("share/corvalen/") + folder);
}

QString findDataDirectory(const QString &given)
{
    if (!given.isEmpty())
        return QDir::current().absoluteFilePath(given);
    // An installed copy carries its own data; a copy in the build tree uses the checkout's.
    const QString installed = installedShare(QStringLiteral("data"));
    if (QFileInfo(installed).isDir())
        return installed;
    return QString::fromUtf8(CORVALEN_DATA_DIR);
}

QString findTemplatesDirectory(const QString &dataDirectory)
{
    // The template sources travel beside the data folder, in the source tree and in an installed copy.
    const QString beside = QDir(dataDirectory).filePath(QStringLiteral("../templates"));
    if (QFileInfo(beside).isDir())
        return QDir::cleanPath(beside);
    return QString::fromUtf8(CORVALEN_TEMPLATES_DIR);
}

/** One line of standard input; false at its end. At a terminal the typing is not shown. */
bool readSecretLine(const char *prompt, QString *line)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved {};
    if (terminal) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string text;
    const bool read = bool(std::getline(std::cin, text));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    if (!read)
        return false;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    *line = QString::fromStdString(text);
    return true;
}

bool readNewPassword(QString *password, QTextStream &err)
{
    if (!readSecretLine("新的数据库密码（直接回车：不加密）：", password)) {
        err << "没有读到新密码：请在标准输入给出新密码（一行；空行表示不加密）。\n";
        return false;
    }
    if (::isatty(STDIN_FILENO)) {
        QString again;
        if (!readSecretLine("再输入一次：", &again) || again != *password) {
            err << "两次输入的密码不同，什么也没有改动。\n";
            return false;
        }
    }
    return true;
}

int layOut(const QString &runDirectory, const QString &dataDirectory, QTextStream &out, QTextStream &err)
{
    // The password is the installation's setting; it is handed to the engine and never printed.
    const corvalen::Settings settings = corvalen::Settings::load(runDirectory);
    QString error;
    corvalen::InstallReport report;
    bool ok = corvalen::InstallRunDirectory(runDirectory, dataDirectory, settings.databasePassword, &error, &report);

    // Format templates and the sample cases' documents are built from their sources only where the
    // .ewd is missing: a ward's edited template is never replaced.
    for (const QString &folder : {QStringLiteral("格式模板"), QStringLiteral("模板库")}) {
        if (!ok)
            break;
        QString buildError;
        QStringList written;
        const int built = corvalen::BuildMissingFormatTemplates(
            QDir(findTemplatesDirectory(dataDirectory)).filePath(folder), QDir(runDirectory).filePath(folder),
            &buildError, &written);
        if (built < 0) {
            ok = false;
            error = buildError;
        }
        report.copiedFiles += written;
    }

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

} // namespace

int main(int argc, char **argv)
{
    // Everything this tool makes (databases, journals, documents, copies) is the ward account's only.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const corvalen::CommandLine line = corvalen::CommandLine::parse(
        app.arguments().mid(1), {{QStringLiteral("backup"), true}, {QStringLiteral("set-password"), false}}, 2);
    if (line.help) {
        out << kUsage << "\n" << kHelp;
        return 0;
    }
    if (line.version) {
        out << corvalen::VersionLine(QStringLiteral("corvalen-setup")) << "\n";
        return 0;
    }
    QString problem = line.error;
    if (problem.isEmpty() && line.positional.isEmpty())
        problem = QStringLiteral("缺少运行目录。");
    if (problem.isEmpty() && line.has(QStringLiteral("backup")) && line.has(QStringLiteral("set-password")))
        problem = QStringLiteral("--backup 和 --set-password 不能同时使用。");
    if (problem.isEmpty() && line.positional.size() > 1
        && (line.has(QStringLiteral("backup")) || line.has(QStringLiteral("set-password"))))
        problem = QStringLiteral("多余的参数“%1”。").arg(line.positional.at(1));
    if (!problem.isEmpty()) {
        err << "corvalen-setup：" << problem << "\n" << kUsage << "（corvalen-setup --help 显示说明。）\n";
        return 2;
    }

    const QString runDirectory = QDir::cleanPath(QDir::current().absoluteFilePath(line.positional.at(0)));
    QString error;
    if (line.has(QStringLiteral("backup"))) {
        if (!QFileInfo(QDir(runDirectory).filePath(QStringLiteral("mbk.mdb"))).isFile()) {
            err << "备份失败：" << runDirectory << " 不是一个已安装的运行目录。\n";
            return 1;
        }
        if (!corvalen::BackupRunDirectory(runDirectory, line.value(QStringLiteral("backup")), &error)) {
            err << "备份失败：" << error << "\n";
            return 1;
        }
        out << "备份完成：" << QDir::current().absoluteFilePath(line.value(QStringLiteral("backup"))) << "\n";
        return 0;
    }

    if (line.has(QStringLiteral("set-password")) && !QFileInfo(runDirectory).isDir()) {
        err << "改密码失败：找不到运行目录 " << runDirectory << "。\n";
        return 1;
    }
    if (!QDir().mkpath(runDirectory)) {
        err << "安装失败：无法建立运行目录" << runDirectory << "。\n";
        return 1;
    }
    // Files replaced under a running program would be written on by it where the change cannot see.
    corvalen::RunDirectoryLock lock(runDirectory);
    if (lock.tryLock() == corvalen::RunDirectoryLock::Result::InUse) {
        err << corvalen::RunDirectoryInUseMessage(lock) << "\n";
        return 1;
    }

    if (line.has(QStringLiteral("set-password"))) {
        QString password;
        if (!readNewPassword(&password, err))
            return 1;
        if (!corvalen::ChangeDatabasePassword(runDirectory, password, &error)) {
            err << "改密码失败：" << error << "\n";
            return 1;
        }
        out << (password.isEmpty() ? "数据库已改为不加密的文件，设置.ini 中的密码已清空。\n"
                                   : "数据库已用新密码加密，新密码已写入设置.ini。\n");
        return 0;
    }
    return layOut(runDirectory, findDataDirectory(line.positional.size() > 1 ? line.positional.at(1) : QString()),
                  out, err);
}
