#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace corvalen {

/** Hands an address to the default browser; returns whether the hand-over succeeded. */
using UrlOpener = std::function<bool(const QUrl &)>;

/** True for an absolute http or https address with a host: the only addresses the program opens. */
bool IsWebAddress(const QString &address);

/**
 * Opens a web address in the default browser. Only http and https addresses are handed on: a
 * setting that names a file, a program or another scheme is not opened, and, as when no browser is
 * available, nothing is reported. Returns whether the address was handed to the browser.
 */
bool ShellOpenUrl(const QString &address);

/**
 * Replaces the hand-over to the browser (QDesktopServices by default), so that tests see what
 * would be opened and when. An empty opener restores the default. Returns the previous opener.
 */
UrlOpener SetShellUrlOpener(UrlOpener opener);

} // namespace corvalen
