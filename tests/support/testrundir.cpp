/*
 * Creates the four document folders in the temporary run directory on construction and runs the
 * real installation over it. The data folder comes from the environment variable, or from the
 * build-time path when that variable is empty.
 */
#include "testrundir.h"

#include "platform/installation.h"
#include "platform/settings.h"

#include <QDir>

namespace corvalen::test {

TestRunDir::TestRunDir()
{
    QDir dir(m_dir.path());
    for (const char *folder : {"格式模板", "病历库", "模板库", "病历模板"})
        dir.mkpath(QString::fromUtf8(folder));
}

QString TestRunDir::file(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

QString TestRunDir::dataDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("CORVALEN_SOURCE_DIR");
    const QString source = fromEnvironment.isEmpty() ? QString::fromUtf8(CORVALEN_SOURCE_DIR) : fromEnvironment;
    return QDir(source).filePath(QStringLiteral("data"));
}

bool TestRunDir::install(const QString &password)
{
    m_installError.clear();
    // The password is saved to the settings before installing, so a failed save makes install()
    // stop with its error and nothing is installed.
    if (!password.isEmpty()) {
        Settings settings = Settings::load(path());
        settings.databasePassword = password;
        if (!settings.save(path(), &m_installError))
            return false;
    }
    return InstallRunDirectory(path(), dataDirectory(), password, &m_installError);
}

} // namespace corvalen::test
