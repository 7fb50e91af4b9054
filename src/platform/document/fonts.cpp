#include "fonts.h"

#include <QFont>
#include <QFontDatabase>

namespace corvalen::doc {

namespace {

struct Substitution {
    const char *face;
    QStringList substitutes;
};

// AR PL and WenQuanYi come first: text set in them extracts from a PDF as the characters typed,
// while Noto CJK maps many Han characters to Kangxi radicals on extraction.
const QList<Substitution> &substitutions()
{
    static const QStringList song{QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                                  QStringLiteral("WenQuanYi Zen Hei")};
    // Debian ships no simplified FangSong; the regular Kai face is the nearest brush style.
    static const QStringList fang{QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UMing CN"),
                                  QStringLiteral("Noto Serif CJK SC")};
    static const QStringList kai{QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UMing CN"),
                                 QStringLiteral("Noto Serif CJK SC")};
    static const QStringList hei{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("AR PL UMing CN")};
    static const QList<Substitution> list{
        {"宋体", song},       {"新宋体", song},      {"SimSun", song},   {"NSimSun", song},
        {"仿宋", fang},       {"仿宋_GB2312", fang}, {"FangSong", fang}, {"FangSong_GB2312", fang},
        {"楷体", kai},        {"楷体_GB2312", kai},  {"KaiTi", kai},     {"KaiTi_GB2312", kai},
        {"黑体", hei},        {"SimHei", hei},       {"微软雅黑", hei},  {"Microsoft YaHei", hei},
        {"隶书", kai},        {"幼圆", hei},
    };
    return list;
}

QStringList installedOnly(const QStringList &faces)
{
    const QStringList families = QFontDatabase::families();
    QStringList present;
    for (const QString &f : faces) {
        if (families.contains(f, Qt::CaseInsensitive))
            present << f;
    }
    return present.isEmpty() ? faces : present;
}

} // namespace

QStringList SubstitutesFor(const QString &windowsFace)
{
    for (const Substitution &s : substitutions()) {
        if (windowsFace.compare(QString::fromUtf8(s.face), Qt::CaseInsensitive) == 0)
            return installedOnly(s.substitutes);
    }
    return {};
}

void InstallFontSubstitutions()
{
    for (const Substitution &s : substitutions()) {
        const QString face = QString::fromUtf8(s.face);
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face, installedOnly(s.substitutes));
    }
}

} // namespace corvalen::doc
