/*
 * Turns the argument list into a CommandLine in one left-to-right pass. Plain arguments fill
 * positional up to a limit, and -h, --help and --version set flags. Any other option must match a
 * declared Option, with its value given after "=" or as the next argument. The first problem ends
 * the pass and leaves its message in error.
 */
#include "commandline.h"

#include <algorithm>

namespace corvalen {

CommandLine CommandLine::parse(const QStringList &arguments, const QList<Option> &known, int maxPositional)
{
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" and everything after "--" are plain arguments, so "-- -x" passes a folder
        // named -x.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            if (line.positional.size() >= maxPositional) {
                line.error = QStringLiteral("多余的参数“%1”。").arg(argument);
                return line;
            }
            line.positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            line.help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            line.version = true;
            continue;
        }
        QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2) : QString();
        QString value;
        bool valueGiven = false;
        // Splits at the first "=": "--out=a=b" gives name out and value a=b.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            valueGiven = true;
        }
        const auto option = std::find_if(known.begin(), known.end(), [&](const Option &o) { return o.name == name; });
        if (name.isEmpty() || option == known.end()) {
            line.error = QStringLiteral("未知的选项“%1”。").arg(argument);
            return line;
        }
        if (option->takesValue && !valueGiven) {
            if (i + 1 >= arguments.size()) {
                line.error = QStringLiteral("选项“--%1”后面缺少参数。").arg(name);
                return line;
            }
            // The next argument is taken whatever it is, so "--out --help" stores --help as out's
            // value.
            value = arguments.at(++i);
        } else if (!option->takesValue && valueGiven) {
            line.error = QStringLiteral("选项“--%1”不带参数。").arg(name);
            return line;
        }
        // A repeated option keeps its last value.
        line.options.insert(name, value);
    }
    return line;
}

QString ProgramVersion()
{
    return QStringLiteral(CORVALEN_VERSION);
}

QString VersionLine(const QString &program)
{
    return program + QLatin1Char(' ') + ProgramVersion();
}

} // namespace corvalen
