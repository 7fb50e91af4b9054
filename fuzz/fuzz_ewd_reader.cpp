// Feeds arbitrary bytes to the .ewd reader. The first byte chooses what the rest is: a whole file
// (even), or the body structure inside an otherwise well-formed archive (odd), which gets past the
// archive's checksums to the structure reader.
#include "ewddocument.h"
#include "ewdformat.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

using namespace corvalen::doc;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    QByteArray file = rest;
    if (data[0] & 1) {
        file = makeEwdArchive({{QStringLiteral("mimetype"), "application/x-corvalen-ewd"},
                               {QStringLiteral("document.json"), R"({"version":1})"},
                               {QStringLiteral("body.json"), rest}});
    }
    EwdDocument doc;
    const LoadResult result = loadEwdData(file, doc);
    if (!result.ok && (result.error.isEmpty() || !doc.body()->isEmpty() || !doc.bookmarkNames().isEmpty()))
        abort(); // a refused file must leave an empty document and say why
    if (result.ok) {
        // Whatever was read must write and read back.
        EwdDocument again;
        if (!loadEwdData(ewdData(doc), again).ok)
            abort();
    }
    return 0;
}
