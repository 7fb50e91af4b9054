// Feeds arbitrary bytes to the .ewd reader. The first byte chooses what the rest is, so that the
// archive's checksums do not keep the fuzzer away from the readers behind them: bit 0 set, the body
// structure; else bit 1, document.json; else bit 2, content.html alone; else a whole file. The
// replay test in tests/docengine/format_test.cpp builds its inputs the same way. The document is
// opened once without the page layout (a scratch read) and once with it attached, as the program
// opens it.
#include "ewddocument.h"
#include "ewdformat.h"
#include "pagerenderer.h"

#include <QtGui/private/qfont_p.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdint>
#include <cstdlib>

using namespace corvalen::doc;

namespace {
#include "fuzzinput.inc"
#include "fuzzlayout.inc"
}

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
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QByteArray file = fuzzInputFile(data[0], rest);
    openBothWays(file);
    return 0;
}
