#pragma once

#include <QString>

#include <cstddef>

namespace corvalen {

/**
 * User passwords are kept only as self-describing Argon2id hash strings (libsodium's
 * crypto_pwhash_str format: algorithm, limits and salt travel with the hash), so a password is
 * never stored, logged or shown in the clear and every check verifies against the hash. The cost
 * of new hashes is a process-wide setting: the program keeps the interactive cost (about a tenth
 * of a second per hash); test programs lower it once in their setup. A hash made under any cost
 * verifies under any other, since the string carries its own limits.
 */
struct PasswordHashLimits {
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;

    /** The program's cost: libsodium's interactive limits. */
    static PasswordHashLimits interactive();
    /** The smallest cost libsodium accepts; for test programs only. */
    static PasswordHashLimits minimum();
};

/** Sets the cost of hashes made from now on, for the whole process. */
void SetPasswordHashLimits(const PasswordHashLimits &limits);
PasswordHashLimits CurrentPasswordHashLimits();

/** The hash string of `password`, or an empty text when hashing failed (library or memory). */
QString HashPassword(const QString &password);

/**
 * True only when `hash` is a hash string made from exactly `password`. Anything that is not a hash
 * string (an empty field, a clear text) never verifies.
 */
bool VerifyPassword(const QString &hash, const QString &password);

/** True when `text` has the shape of a hash string this module makes. */
bool IsPasswordHash(const QString &text);

} // namespace corvalen
