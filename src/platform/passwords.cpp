#include "passwords.h"

#include <QByteArray>

#include <sodium.h>

#include <algorithm>
#include <atomic>

namespace corvalen {

namespace {

// The cost is a property of the process, like the library's own initialisation; it is set once by
// a test program before any hash is made and read by every hash afterwards.
std::atomic<unsigned long long> g_opsLimit{crypto_pwhash_OPSLIMIT_INTERACTIVE};
std::atomic<std::size_t> g_memLimit{crypto_pwhash_MEMLIMIT_INTERACTIVE};

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

/** The UTF-8 bytes of a password, wiped when they go out of scope. */
class SecretBytes {
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<std::size_t>(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

PasswordHashLimits PasswordHashLimits::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashLimits PasswordHashLimits::minimum()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void SetPasswordHashLimits(const PasswordHashLimits &limits)
{
    g_opsLimit = std::max<unsigned long long>(limits.opsLimit, crypto_pwhash_OPSLIMIT_MIN);
    g_memLimit = std::max<std::size_t>(limits.memLimit, crypto_pwhash_MEMLIMIT_MIN);
}

PasswordHashLimits CurrentPasswordHashLimits()
{
    return {g_opsLimit.load(), g_memLimit.load()};
}

QString HashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), g_opsLimit.load(), g_memLimit.load()) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString &hash, const QString &password)
{
    if (!sodiumReady() || !IsPasswordHash(hash))
        return false;
    const QByteArray stored = hash.toLatin1();
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
}

bool IsPasswordHash(const QString &text)
{
    // The library's string is NUL-terminated inside a fixed buffer; anything that does not fit or
    // does not name the algorithm is not ours.
    return static_cast<std::size_t>(text.size()) < crypto_pwhash_STRBYTES
           && text.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

} // namespace corvalen
