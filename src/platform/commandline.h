#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace corvalen {

/**
 * The command line of the program and of the setup tool. Both answer --help (-h) and --version;
 * any other option must be one the program declares, so that a mistyped option is refused with a
 * usage line instead of being taken for a folder (and creating it). "--" ends the options.
 */
struct CommandLine {
    struct Option {
        QString name;            // without the leading "--"
        bool takesValue = false; // "--name value" or "--name=value"
    };

    bool help = false;
    bool version = false;
    QStringList positional;
    QMap<QString, QString> options; // name -> value (empty for a switch)
    QString error;                  // Chinese, empty when the line is sound

    bool has(const QString &name) const { return options.contains(name); }
    QString value(const QString &name) const { return options.value(name); }

    /** arguments: without the program's own name. At most maxPositional plain arguments. */
    static CommandLine parse(const QStringList &arguments, const QList<Option> &known, int maxPositional);
};

/** The program's version, the project's own ("1.0.0"). */
QString ProgramVersion();

/** "<program> <version>", the answer to --version. */
QString VersionLine(const QString &program);

} // namespace corvalen
