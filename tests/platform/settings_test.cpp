#include "settings.h"
#include "testrundir.h"

#include <gtest/gtest.h>

using namespace corvalen;

TEST(Settings, AbsentFileGivesDefaultsAndSavedValuesComeBack)
{
    test::TestRunDir run;
    const Settings defaults = Settings::load(run.path());
    EXPECT_TRUE(defaults.databasePassword.isEmpty());
    EXPECT_TRUE(defaults.updateSiteUrl.startsWith(QStringLiteral("https://")));

    Settings changed = defaults;
    changed.databasePassword = QStringLiteral("病区'密钥");
    changed.aboutRightsLine = QStringLiteral("某某医院骨科");
    ASSERT_TRUE(changed.save(run.path()));
    const Settings loaded = Settings::load(run.path());
    EXPECT_EQ(loaded.databasePassword, changed.databasePassword);
    EXPECT_EQ(loaded.aboutRightsLine, changed.aboutRightsLine);
    EXPECT_EQ(loaded.updateNotice, defaults.updateNotice);
}
