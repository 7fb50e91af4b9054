#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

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

// The settings file is read line by line instead of through QSettings, whose INI syntax turns an
// unquoted "," into a list (the value then reads as empty) and cuts a value at ";". Here a value is
// everything after the first "=" to the end of its line; the escapes that QSettings writes (and that
// a ward may use) keep their meaning, so files written before stay readable.
namespace {

int hexValue(QChar ch)
{
    const ushort u = ch.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

/** The value text of one line: a value wholly in double quotes loses them; escapes are resolved. */
QString unescapedValue(const QString &raw)
{
    QString text = raw.trimmed();
    bool quoted = false;
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        // Quoted only when no unescaped quote sits inside: `"a" and "b"` stays as it stands.
        bool inner = false;
        for (int i = 1; i < text.size() - 1; ++i) {
            if (text.at(i) == QLatin1Char('\\'))
                ++i;
            else if (text.at(i) == QLatin1Char('"'))
                inner = true;
        }
        quoted = !inner && !(text.size() >= 3 && text.at(text.size() - 2) == QLatin1Char('\\')
                             && text.at(text.size() - 3) != QLatin1Char('\\'));
        if (quoted)
            text = text.mid(1, text.size() - 2);
    }
    QString value;
    value.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\\') || i + 1 >= text.size()) {
            value += ch;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 'n': value += QLatin1Char('\n'); break;
        case 'r': value += QLatin1Char('\r'); break;
        case 't': value += QLatin1Char('\t'); break;
        case 'a': value += QLatin1Char('\a'); break;
        case 'b': value += QLatin1Char('\b'); break;
        case 'f': value += QLatin1Char('\f'); break;
        case 'v': value += QLatin1Char('\v'); break;
        case '0': value += QChar(u'\0'); break;
        case 'x': {
            int code = 0;
            int digits = 0;
            while (i + 1 < text.size() && digits < 4 && hexValue(text.at(i + 1)) >= 0) {
                code = code * 16 + hexValue(text.at(++i));
                ++digits;
            }
            if (digits)
                value += QChar(char16_t(code));
            else
                value += QStringLiteral("\\x");
            break;
        }
        default: value += next; break; // \\, \", \; and any other character stand for themselves
        }
    }
    // QSettings marks a text that begins with "@" by doubling it.
    if (value.startsWith(QLatin1String("@@")))
        value.remove(0, 1);
    return value;
}

/** "section/key" → value for every key line of the file; the last of repeated keys counts. */
QHash<QString, QString> readIni(const QByteArray &bytes)
{
    QHash<QString, QString> values;
    QString section;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        values.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, unescapedValue(line.mid(equals + 1)));
    }
    return values;
}

/** A value as the file holds it: always in quotes, with the characters that need it escaped. */
QByteArray quotedValue(const QString &value)
{
    QString text;
    if (value.startsWith(QLatin1Char('@')))
        text += QLatin1Char('@');
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '\\': text += QLatin1String("\\\\"); break;
        case '"': text += QLatin1String("\\\""); break;
        case '\n': text += QLatin1String("\\n"); break;
        case '\r': text += QLatin1String("\\r"); break;
        case '\t': text += QLatin1String("\\t"); break;
        default:
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
                text += QStringLiteral("\\x%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                text += ch;
        }
    }
    return '"' + text.toUtf8() + '"';
}

const char *const kPasswordKey = "database/password";
const char *const kRightsKey = "about/rights";
const char *const kNoticeKey = "update/notice";
const char *const kSiteKey = "update/site";

} // namespace

Settings Settings::load(const QString &runDirectory)
{
    Settings s;
    s.aboutRightsLine = QString::fromUtf8(kDefaultRights);
    s.updateNotice = QString::fromUtf8(kDefaultNotice);
    s.updateSiteUrl = QString::fromUtf8(kDefaultSite);

    QFile file(QDir(runDirectory).filePath(fileName()));
    if (!file.open(QIODevice::ReadOnly))
        return s;
    const QHash<QString, QString> ini = readIni(file.readAll());
    s.databasePassword = ini.value(QString::fromUtf8(kPasswordKey), s.databasePassword);
    s.aboutRightsLine = ini.value(QString::fromUtf8(kRightsKey), s.aboutRightsLine);
    s.updateNotice = ini.value(QString::fromUtf8(kNoticeKey), s.updateNotice);
    s.updateSiteUrl = ini.value(QString::fromUtf8(kSiteKey), s.updateSiteUrl);
    return s;
}

QString Settings::exposedPasswordWarning(const QString &runDirectory)
{
    const QString path = QDir(runDirectory).filePath(fileName());
    if (load(runDirectory).databasePassword.isEmpty())
        return {};
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!(QFileInfo(path).permissions() & others))
        return {};
    return QStringLiteral("设置文件 %1 中有数据库密码，但本机的其他账户也能读取这个文件。\n"
                          "请让它只供病区的账户读取：chmod 600 %1")
        .arg(QDir::toNativeSeparators(path));
}

bool Settings::save(const QString &runDirectory, QString *error) const
{
    const std::pair<const char *, const QString *> sections[] = {
        {kPasswordKey, &databasePassword}, {kRightsKey, &aboutRightsLine},
        {kNoticeKey, &updateNotice}, {kSiteKey, &updateSiteUrl}};
    QByteArray bytes;
    QByteArray section;
    for (const auto &[key, value] : sections) {
        const QByteArray path(key);
        const int slash = path.indexOf('/');
        if (path.left(slash) != section) {
            section = path.left(slash);
            bytes += (bytes.isEmpty() ? "[" : "\n[") + section + "]\n";
        }
        bytes += path.mid(slash + 1) + '=' + quotedValue(*value) + '\n';
    }

    // Written whole or not at all; readable by the ward's account only, as it holds the database password.
    QSaveFile file(QDir(runDirectory).filePath(fileName()));
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        if (error)
            *error = QStringLiteral("设置文件无法写入。");
        return false;
    }
    return true;
}

} // namespace corvalen
