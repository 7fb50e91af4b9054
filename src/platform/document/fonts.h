#pragma once

#include <QString>
#include <QStringList>

namespace corvalen::doc {

/**
 * Documents name the Windows faces their authors had ("宋体", "仿宋_GB2312", "黑体" …). Debian has
 * none of them, so each is mapped onto the nearest installed CJK face. Call once at program start,
 * before any document is laid out; calling again does no harm.
 */
void InstallFontSubstitutions();

/** The installed faces a Windows face name stands for, in order of preference. */
QStringList SubstitutesFor(const QString &windowsFace);

} // namespace corvalen::doc
