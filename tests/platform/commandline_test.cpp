/*
 * Table-driven checks of CommandLine::parse against a fixed option list that has one option taking
 * a value and one switch, with a positional limit of two. Each LineCase gives the raw arguments
 * and the expected help and version flags, positional arguments, option map and error text. The
 * single parameterised test compares all of these, and compares the positional arguments and
 * options only when no error is expected.
 */
#include "platform/commandline.h"

#include <gtest/gtest.h>

using corvalen::CommandLine;

namespace {

// name becomes the generated test name through the instantiation's lambda, so it must be unique
// and made only of letters, digits and underscores. An empty error means the parse should succeed.
struct LineCase {
    const char *name;
    QStringList arguments;
    bool help;
    bool version;
    QStringList positional;
    QMap<QString, QString> options;
    QString error;
};

// The bool marks whether an option takes a value. backup needs one, either as the next argument or
// after "=". set-password is a switch: its presence maps to an empty QString in options, and
// giving it a value is an error.
const QList<CommandLine::Option> kOptions = {{QStringLiteral("backup"), true}, {QStringLiteral("set-password"), false}};

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ParsesOrRefuses)
{
    const LineCase &c = GetParam();
    // The 2 caps the positional arguments. In TooManyArguments the third argument, "more", is the
    // one named in the error.
    const CommandLine line = CommandLine::parse(c.arguments, kOptions, 2);
    EXPECT_EQ(line.error, c.error);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    // After an error, the parser's other outputs are left unchecked, so the failing cases list
    // them empty.
    if (c.error.isEmpty()) {
        EXPECT_EQ(line.positional, c.positional);
        EXPECT_EQ(line.options, c.options);
    }
}

// A non-ASCII path checks that arguments pass through the parser unchanged.
const QString kRun = QStringLiteral("/srv/病区");

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    testing::Values(
        LineCase{"RunDirectoryOnly", {kRun}, false, false, {kRun}, {}, {}},
        LineCase{"Help", {QStringLiteral("--help")}, true, false, {}, {}, {}},
        LineCase{"ShortHelp", {QStringLiteral("-h")}, true, false, {}, {}, {}},
        LineCase{"Version", {QStringLiteral("--version")}, false, true, {}, {}, {}},
        LineCase{"ValueAfterTheOption", {QStringLiteral("--backup"), QStringLiteral("/mnt/备份"), kRun}, false, false,
                 {kRun}, {{QStringLiteral("backup"), QStringLiteral("/mnt/备份")}}, {}},
        LineCase{"ValueWithEquals", {QStringLiteral("--backup=/mnt/备份"), kRun}, false, false, {kRun},
                 {{QStringLiteral("backup"), QStringLiteral("/mnt/备份")}}, {}},
        LineCase{"Switch", {QStringLiteral("--set-password"), kRun}, false, false, {kRun},
                 {{QStringLiteral("set-password"), QString()}}, {}},
        LineCase{"DashesEndTheOptions", {QStringLiteral("--"), QStringLiteral("--help")}, false, false,
                 {QStringLiteral("--help")}, {}, {}},
        LineCase{"UnknownOptionIsNoFolder", {QStringLiteral("--hlep")}, false, false, {}, {},
                 QStringLiteral("未知的选项“--hlep”。")},
        LineCase{"UnknownShortOption", {QStringLiteral("-x"), kRun}, false, false, {}, {},
                 QStringLiteral("未知的选项“-x”。")},
        LineCase{"MissingValue", {QStringLiteral("--backup")}, false, false, {}, {},
                 QStringLiteral("选项“--backup”后面缺少参数。")},
        LineCase{"ValueOnASwitch", {QStringLiteral("--set-password=x"), kRun}, false, false, {}, {},
                 QStringLiteral("选项“--set-password”不带参数。")},
        LineCase{"TooManyArguments", {kRun, QStringLiteral("data"), QStringLiteral("more")}, false, false, {}, {},
                 QStringLiteral("多余的参数“more”。")}),
    [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

} // namespace
