// Feeds arbitrary bytes to the .txt decoder and puts the text into a document with the page view's
// layout attached, as opening a .txt file does when the text keeps to a record's limits.
#include "ewddocument.h"
#include "ewdformat.h"
#include "pagerenderer.h"
#include "textimport.h"

#include <QGuiApplication>
#include <QStringDecoder>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

using namespace corvalen::doc;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit its fonts would be released after Qt's per-thread font data is gone.
    static auto *app = new QGuiApplication(*argc, *argv);
    Q_UNUSED(app);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = decodeText(bytes);
    // Valid UTF-8 without a byte-order mark is read as UTF-8 (UTF-32 BE's mark is valid UTF-8).
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError() && !bytes.startsWith("\xef\xbb\xbf") && !bytes.startsWith(QByteArray("\0\0\xfe\xff", 4))
        && text != asUtf8)
        abort();
    EwdDocument doc;
    PageRenderer renderer(doc);
    const QString lines = normalizeLineBreaks(text);
    if (plainTextWithinEwdLimits(lines)) {
        doc.body()->setPlainText(lines);
        renderer.prepare();
        if (renderer.pageCount() < 1)
            abort();
    }
    return 0;
}
