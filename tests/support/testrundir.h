#pragma once

#include <QString>
#include <QTemporaryDir>

namespace corvalen::test {

/**
 * A fresh temporary run directory with the four document folders. install() lays it out completely
 * from the repository's data folder with the real setup step: the three database files with every
 * table and starter row, and the shipped templates and documents.
 */
class TestRunDir {
public:
    TestRunDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;
    bool isValid() const { return m_dir.isValid(); }

    /**
     * Runs the setup step over this directory. A non-empty password encrypts mbk.mdb and 库.mdb and
     * is written to the run directory's settings as the database password, as an installation
     * holds it. An empty password gives plain files and costs no key derivation.
     */
    bool install(const QString &password = {});
    /** Why the last install() failed, for the test's failure message. */
    QString installError() const { return m_installError; }

    /** The repository's data folder: $CORVALEN_SOURCE_DIR/data, else the one the tests were built from. */
    static QString dataDirectory();

private:
    QTemporaryDir m_dir;
    QString m_installError;
};

} // namespace corvalen::test
