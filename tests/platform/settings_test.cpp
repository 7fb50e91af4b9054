/*
 * Checks that Settings::load and Settings::save carry values through the INI file named by
 * Settings::fileName in a run directory. The cases are an absent file, lines a ward edits by hand,
 * files written earlier through QSettings, and owner-only permissions after saving. Each test
 * makes its own TestRunDir, so no file carries over from one test to the next.
 */
#include "settings.h"
#include "testrundir.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace corvalen;

namespace {

// An ASSERT in a void helper returns only from the helper; the calling test continues and then
// fails on what load reads back.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// With no file, load gives an empty database password and an https update site. After saving, the
// changed fields come back, and an untouched field such as updateNotice keeps its default.
TEST(Settings, AbsentFileGivesDefaultsAndSavedValuesComeBack)
{
    test::TestRunDir run;
    const Settings defaults = Settings::load(run.path());
    EXPECT_TRUE(defaults.databasePassword.isEmpty());
    EXPECT_TRUE(defaults.updateSiteUrl.startsWith(QStringLiteral("https://")));

    Settings changed = defaults;
    // The apostrophe checks that a quote inside the value does not end it.
    changed.databasePassword = QStringLiteral("病区'密钥");
    changed.aboutRightsLine = QStringLiteral("某某医院骨科");
    ASSERT_TRUE(changed.save(run.path()));
    const Settings loaded = Settings::load(run.path());
    EXPECT_EQ(loaded.databasePassword, changed.databasePassword);
    EXPECT_EQ(loaded.aboutRightsLine, changed.aboutRightsLine);
    EXPECT_EQ(loaded.updateNotice, defaults.updateNotice);
}

// One value as a ward writes it into 设置.ini by hand, and what the program must read.
struct HandWrittenCase {
    // Used by PrintTo and by the test-name generator, so each name must be a valid, unique test
    // name.
    const char *name;
    const char *line;  // the line under [about]
    const char *value; // the rights line read back
};

void PrintTo(const HandWrittenCase &c, std::ostream *os) { *os << c.name; }

class HandWrittenValueTest : public ::testing::TestWithParam<HandWrittenCase> {};

// The [update] site holds a comma, semicolon and query. Reading it back unchanged shows that
// parsing the [about] line does not spill into the next section. The file's first line begins with
// ';', a comment that load must skip.
TEST_P(HandWrittenValueTest, ComesBackWhole)
{
    test::TestRunDir run;
    writeFile(run.file(Settings::fileName()),
              QByteArray("; 病区设置\n[about]\n") + GetParam().line + "\n[update]\nsite=https://x.cn/a?b=1,2;c\n");
    const Settings loaded = Settings::load(run.path());
    EXPECT_EQ(loaded.aboutRightsLine, QString::fromUtf8(GetParam().value));
    EXPECT_EQ(loaded.updateSiteUrl, QStringLiteral("https://x.cn/a?b=1,2;c"));
}

// Unquoted values keep inner commas, semicolons and quotes and lose surrounding spaces: "rights  =
// 某医院 外科  " reads back as "某医院 外科". Quoted values keep every space and decode \r, \n, \" and \\. A
// trailing carriage return is dropped, and only the first '=' separates key from value.
INSTANTIATE_TEST_SUITE_P(
    Values, HandWrittenValueTest,
    ::testing::Values(
        HandWrittenCase{"comma", "rights=版权所有 2026, 某医院", "版权所有 2026, 某医院"},
        HandWrittenCase{"semicolon", "rights=甲科; 乙科", "甲科; 乙科"},
        HandWrittenCase{"quotes_inside", "rights=他说\"你好\"，再见", "他说\"你好\"，再见"},
        HandWrittenCase{"spaces_around_the_equals", "rights  =  某医院 外科  ", "某医院 外科"},
        HandWrittenCase{"quoted_keeps_its_spaces", "rights=\"  某医院, 外科; 二病区  \"", "  某医院, 外科; 二病区  "},
        HandWrittenCase{"quoted_with_escapes", "rights=\"第一行\\r\\n\\\"第二行\\\" \\\\ 完\"",
                        "第一行\r\n\"第二行\" \\ 完"},
        HandWrittenCase{"windows_line_end", "rights=某医院, 外科\r", "某医院, 外科"},
        HandWrittenCase{"equals_inside", "rights=a=b, c", "a=b, c"}),
    [](const ::testing::TestParamInfo<HandWrittenCase> &info) { return std::string(info.param.name); });

// Values with a leading '@', quotes, backslashes, tabs, CRLF and a bell character must survive
// save and load unchanged.
TEST(Settings, AnyValueSurvivesSavingAndTheFileIsTheOwnersOnly)
{
    test::TestRunDir run;
    Settings s = Settings::load(run.path());
    s.databasePassword = QStringLiteral(" p,w;\"x\"\\y @ ");
    s.aboutRightsLine = QStringLiteral("@版权所有 2026, 某医院; 外科");
    s.updateNotice = QStringLiteral("第一行\r\n第二行\t制表\a");
    s.updateSiteUrl = QStringLiteral("https://x.cn/a?b=1,2");
    ASSERT_TRUE(s.save(run.path()));
    const Settings loaded = Settings::load(run.path());
    EXPECT_EQ(loaded.databasePassword, s.databasePassword);
    EXPECT_EQ(loaded.aboutRightsLine, s.aboutRightsLine);
    EXPECT_EQ(loaded.updateNotice, s.updateNotice);
    EXPECT_EQ(loaded.updateSiteUrl, s.updateSiteUrl);
    // Besides the round trip, the saved file must be readable and writable by its owner.
    const QFileDevice::Permissions permissions = QFile::permissions(run.file(Settings::fileName()));
    EXPECT_TRUE(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // None of the group or other bits may be set on the saved file.
    EXPECT_FALSE(permissions & others);
}

TEST(Settings, FilesWrittenInTheEarlierFormStayReadable)
{
    // The earlier program wrote the file through QSettings: escapes, quotes where it needed them.
    test::TestRunDir run;
    const QString password = QStringLiteral("@病区,口令");
    const QString notice = QStringLiteral("感谢使用！\r\n\r\n主页：https://x.cn/");
    {
        QSettings ini(run.file(Settings::fileName()), QSettings::IniFormat);
        ini.setValue(QStringLiteral("database/password"), password);
        ini.setValue(QStringLiteral("update/notice"), notice);
        ini.setValue(QStringLiteral("about/rights"), QStringLiteral("某医院 \"外科\""));
    }
    const Settings loaded = Settings::load(run.path());
    EXPECT_EQ(loaded.databasePassword, password);
    EXPECT_EQ(loaded.updateNotice, notice);
    EXPECT_EQ(loaded.aboutRightsLine, QStringLiteral("某医院 \"外科\""));
}
