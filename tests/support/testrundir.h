#pragma once

#include <QString>
#include <QTemporaryDir>

namespace corvalen::test {

/**
 * A fresh temporary run directory with the four document folders. Database files are laid out by
 * the setup step (installRunDirectory) when a test asks for them.
 */
class TestRunDir {
public:
    TestRunDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

} // namespace corvalen::test
