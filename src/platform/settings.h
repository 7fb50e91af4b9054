#pragma once

#include <QString>

namespace corvalen {

/**
 * The program's settings, read once at start from "设置.ini" in the run directory; every value has a
 * default when the file or the key is absent. The database password never leaves this struct
 * except towards the database engine.
 */
struct Settings {
    QString databasePassword;      // mbk.mdb and 库.mdb; empty: plain SQLite files
    QString aboutRightsLine;       // the about box's rights line
    QString updateNotice;          // the update window's text
    QString updateSiteUrl;         // the update window's address (http/https only are opened)

    static QString fileName() { return QStringLiteral("设置.ini"); }
    /** Reads the settings file of the run directory; absent file or keys give the defaults. */
    static Settings load(const QString &runDirectory);
    /**
     * The warning shown at start when the run directory's settings file holds a database password
     * and its mode lets other accounts read it; empty otherwise.
     */
    static QString exposedPasswordWarning(const QString &runDirectory);
    /** Writes the settings file atomically, readable by the ward's account only. */
    bool save(const QString &runDirectory, QString *error = nullptr) const;
};

} // namespace corvalen
