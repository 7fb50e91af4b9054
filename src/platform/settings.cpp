#include "settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace corvalen {

namespace {

// The installation's own texts when the settings file does not give them.
const char *const kDefaultRights = "版权所有 © Corvalen 开发组。本程序供病区医师书写住院病历使用。";
const char *const kDefaultNotice =
    "感谢您使用电子Corvalen住院病历系统！\r\n\r\n"
    "本系列产品：电子Corvalen住院病历、电子Corvalen门诊病历、电子Corvalen病区管理。\r\n\r\n"
    "开发者：Corvalen 开发组\r\n"
    "电子邮件：support@corvalen.example.org\r\n\r\n"
    "本程序的更新发布在主页上，主页地址：https://corvalen.example.org/";
const char *const kDefaultSite = "https://corvalen.example.org/";

} // namespace

Settings Settings::load(const QString &runDirectory)
{
    Settings s;
    s.aboutRightsLine = QString::fromUtf8(kDefaultRights);
    s.updateNotice = QString::fromUtf8(kDefaultNotice);
    s.updateSiteUrl = QString::fromUtf8(kDefaultSite);

    const QString file = QDir(runDirectory).filePath(fileName());
    if (!QFile::exists(file))
        return s;
    QSettings ini(file, QSettings::IniFormat);
    s.databasePassword = ini.value(QStringLiteral("database/password"), s.databasePassword).toString();
    s.aboutRightsLine = ini.value(QStringLiteral("about/rights"), s.aboutRightsLine).toString();
    s.updateNotice = ini.value(QStringLiteral("update/notice"), s.updateNotice).toString();
    s.updateSiteUrl = ini.value(QStringLiteral("update/site"), s.updateSiteUrl).toString();
    return s;
}

bool Settings::save(const QString &runDirectory, QString *error) const
{
    // QSettings writes its file through a QSaveFile, so a failed write keeps the old file.
    QSettings ini(QDir(runDirectory).filePath(fileName()), QSettings::IniFormat);
    ini.setValue(QStringLiteral("database/password"), databasePassword);
    ini.setValue(QStringLiteral("about/rights"), aboutRightsLine);
    ini.setValue(QStringLiteral("update/notice"), updateNotice);
    ini.setValue(QStringLiteral("update/site"), updateSiteUrl);
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("设置文件无法写入。");
        return false;
    }
    return true;
}

} // namespace corvalen
