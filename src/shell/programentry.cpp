#include "programentry.h"

#include "programvalues.h"
#include "prompter.h"
#include "settings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvalen {

int ProgramEntry(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalen"));

    // The standard dialogs speak Chinese like the rest of the program.
    QTranslator qtCatalog;
    if (qtCatalog.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtCatalog);

    ProgramValues values;
    values.runDirectory = QApplication::applicationDirPath();
    const Settings settings = Settings::load(values.runDirectory);
    values.settings = &settings;
    QtPrompter prompter;
    values.prompter = &prompter;

    // The login window comes with the sign-in work; until then the loop has no window to run.
    return 0;
}

} // namespace corvalen
