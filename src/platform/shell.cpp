/*
 * Opens only absolute http or https addresses with a host, handing them to a replaceable opener
 * held in a function-local static, or to QDesktopServices while that opener is empty.
 */
#include "shell.h"

#include <QDesktopServices>

namespace corvalen {

namespace {

UrlOpener &CurrentOpener()
{
    // The one replaceable hand-over of the process; tests swap it, the program never does.
    static UrlOpener opener;
    return opener;
}

} // namespace

bool IsWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool ShellOpenUrl(const QString &address)
{
    if (!IsWebAddress(address))
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // An empty std::function tests false, so the default hand-over applies.
    if (const UrlOpener &opener = CurrentOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

UrlOpener SetShellUrlOpener(UrlOpener opener)
{
    // Returning the old opener lets a caller put it back.
    UrlOpener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

} // namespace corvalen
