/*
 * Exercises the password functions: each test hashes with HashPassword, then checks the result
 * with IsPasswordHash and VerifyPassword. The cost limits are a process-wide setting read by every
 * later hash. The suite lowers them to the minimum once so hashing stays quick. Tests that raise
 * or zero them put the earlier value back before they end.
 */
#include "passwords.h"

#include <gtest/gtest.h>

using namespace corvalen;

namespace {

class PasswordsTest : public ::testing::Test {
protected:
    // Runs once before the fixture's first test; nothing here resets it afterwards, so later tests
    // in the process also hash at the minimum.
    static void SetUpTestSuite() { SetPasswordHashLimits(PasswordHashLimits::minimum()); }
};

TEST_F(PasswordsTest, HashVerifiesOnlyItsOwnPassword)
{
    // Each wrong password differs from the right one by one character or by letter case, such as
    // "secret" against "Secret" or a trailing space dropped.
    struct Case {
        const char *password;
        const char *other;
    };
    const Case cases[] = {
        {"", " "},
        {"secret", "Secret"},
        {"it's", "it''s"},
        {"' OR '1'='1", "' OR '1'='2"},
        {"主任的密码", "主任的密碼"},
        {"trailing ", "trailing"},
    };
    for (const Case &c : cases) {
        const QString password = QString::fromUtf8(c.password);
        const QString hash = HashPassword(password);
        SCOPED_TRACE(c.password);
        ASSERT_TRUE(IsPasswordHash(hash));
        // The empty password is exempt because every string contains the empty string.
        EXPECT_FALSE(hash.contains(password) && !password.isEmpty());
        EXPECT_TRUE(VerifyPassword(hash, password));
        EXPECT_FALSE(VerifyPassword(hash, QString::fromUtf8(c.other)));
    }
}

TEST_F(PasswordsTest, SamePasswordGivesDifferentHashes)
{
    const QString a = HashPassword(QStringLiteral("same"));
    const QString b = HashPassword(QStringLiteral("same"));
    // Equal inputs give unequal hashes, so each hash carries something random and tests must
    // compare by VerifyPassword, never by string equality.
    EXPECT_NE(a, b);
    EXPECT_TRUE(VerifyPassword(a, QStringLiteral("same")));
    EXPECT_TRUE(VerifyPassword(b, QStringLiteral("same")));
}

TEST_F(PasswordsTest, ClearTextOrEmptyFieldNeverVerifies)
{
    // A field that holds a password as typed (or nothing) must not let that text in.
    for (const QString &stored : {QString(), QStringLiteral("secret"), QStringLiteral("$argon2id$broken")}) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_FALSE(VerifyPassword(stored, stored));
        EXPECT_FALSE(VerifyPassword(stored, QString()));
    }
    EXPECT_FALSE(IsPasswordHash(QStringLiteral("secret")));
}

TEST_F(PasswordsTest, HashCarriesItsLimitsAcrossSettings)
{
    const PasswordHashLimits before = CurrentPasswordHashLimits();
    const QString cheap = HashPassword(QStringLiteral("pw"));
    // The limits are restored before verifying, so both hashes verifying shows VerifyPassword
    // takes the cost from the hash, not from the current setting.
    SetPasswordHashLimits({before.opsLimit + 1, before.memLimit * 2});
    const QString dearer = HashPassword(QStringLiteral("pw"));
    SetPasswordHashLimits(before);
    EXPECT_TRUE(VerifyPassword(cheap, QStringLiteral("pw")));
    EXPECT_TRUE(VerifyPassword(dearer, QStringLiteral("pw")));
    // Field 3 of the '$'-separated text differs between the two hashes, so that field records the
    // limits in force when each was made.
    EXPECT_NE(cheap.section(QLatin1Char('$'), 3, 3), dearer.section(QLatin1Char('$'), 3, 3));
}

TEST(PasswordHashLimitsTest, SettingBelowMinimumIsClamped)
{
    const PasswordHashLimits interactive = PasswordHashLimits::interactive();
    const PasswordHashLimits minimum = PasswordHashLimits::minimum();
    EXPECT_GT(interactive.opsLimit, minimum.opsLimit);
    EXPECT_GT(interactive.memLimit, minimum.memLimit);
    // Below the library's minimum nothing could be hashed; the setting clamps instead.
    const PasswordHashLimits before = CurrentPasswordHashLimits();
    // Zero for both is raised to the minimum rather than rejected, and hashing still succeeds
    // afterwards.
    SetPasswordHashLimits({0, 0});
    EXPECT_EQ(CurrentPasswordHashLimits().opsLimit, minimum.opsLimit);
    EXPECT_EQ(CurrentPasswordHashLimits().memLimit, minimum.memLimit);
    EXPECT_TRUE(IsPasswordHash(HashPassword(QStringLiteral("x"))));
    SetPasswordHashLimits(before);
}

} // namespace
