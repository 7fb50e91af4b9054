#include "textimport.h"

#include "ewddocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace corvalen::doc {

namespace {

// A text file becomes the body of a record and keeps to a record's limits (withinEwdLimits); this
// size only keeps the decoding short before they are checked.
constexpr qint64 MaxTextFileSize = 16LL * 1024 * 1024;
constexpr qint64 MaxConvertedSize = 128LL * 1024 * 1024;

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool startsWith(const QByteArray &data, std::initializer_list<unsigned char> bom)
{
    if (data.size() < qsizetype(bom.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : bom) {
        if (static_cast<unsigned char>(data.at(i++)) != b)
            return false;
    }
    return true;
}

// Puts the text into an emptied body; the rest of the model stays as clear() leaves it. A text beyond
// a record's limits is refused before the body (and its layout) sees it.
bool setBodyText(EwdDocument &doc, const QString &text)
{
    doc.clear();
    const QString lines = normalizeLineBreaks(text);
    if (!plainTextWithinEwdLimits(lines))
        return false;
    doc.body()->setUndoRedoEnabled(false);
    doc.body()->setPlainText(lines);
    doc.body()->setUndoRedoEnabled(true);
    doc.setModified(false);
    return true;
}

} // namespace

QString decodeText(const QByteArray &data)
{
    if (startsWith(data, {0xff, 0xfe, 0x00, 0x00}))
        return decodeWith(QStringConverter::Utf32LE, QByteArrayView(data).sliced(4));
    if (startsWith(data, {0x00, 0x00, 0xfe, 0xff}))
        return decodeWith(QStringConverter::Utf32BE, QByteArrayView(data).sliced(4));
    if (startsWith(data, {0xff, 0xfe}))
        return decodeWith(QStringConverter::Utf16LE, QByteArrayView(data).sliced(2));
    if (startsWith(data, {0xfe, 0xff}))
        return decodeWith(QStringConverter::Utf16BE, QByteArrayView(data).sliced(2));
    if (startsWith(data, {0xef, 0xbb, 0xbf}))
        return decodeWith(QStringConverter::Utf8, QByteArrayView(data).sliced(3));

    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8.decode(data);
    if (!utf8.hasError())
        return asUtf8;
    // Not UTF-8: a Chinese Windows text file. GB18030 covers GBK and GB2312.
    QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
    if (gb18030.isValid())
        return gb18030.decode(data);
    return asUtf8;
}

LoadResult loadTextFile(const QString &path, EwdDocument &doc)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        doc.clear();
        return {false, ewdtext::missing};
    }
    if (info.size() > MaxTextFileSize) {
        doc.clear();
        return {false, ewdtext::tooLarge};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        doc.clear();
        return {false, ewdtext::damaged};
    }
    if (!setBodyText(doc, decodeText(file.read(MaxTextFileSize))))
        return {false, ewdtext::tooLarge};
    return {true, {}};
}

QString findDocConverter(const DocImportOptions &options)
{
    if (!options.converter.isEmpty()) {
        const QFileInfo info(options.converter);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
        return QStandardPaths::findExecutable(options.converter);
    }
    for (const QString &name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

LoadResult loadDocFile(const QString &path, EwdDocument &doc, const DocImportOptions &options)
{
    auto fail = [&doc](const QString &text) {
        doc.clear();
        return LoadResult{false, text};
    };
    if (!QFileInfo(path).isFile())
        return fail(ewdtext::missing);
    const QString converter = findDocConverter(options);
    if (converter.isEmpty())
        return fail(docNoConverterText);

    QTemporaryDir work;
    if (!work.isValid())
        return fail(docConvertFailedText);
    const QDir dir(work.path());
    dir.mkpath(QStringLiteral("in"));
    dir.mkpath(QStringLiteral("out"));
    dir.mkpath(QStringLiteral("profile"));
    // A fixed plain name: whatever the user's file is called cannot be read as an option.
    const QString input = dir.filePath(QStringLiteral("in/document.doc"));
    if (!QFile::copy(path, input))
        return fail(docConvertFailedText);

    QProcess process;
    process.setProgram(converter);
    process.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                          QStringLiteral("--convert-to"), QStringLiteral("html"),
                          QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), input});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(10000))
        return fail(docConvertFailedText);
    const DocWait outcome = options.wait ? options.wait(process, options.timeoutMs)
                            : process.waitForFinished(options.timeoutMs) ? DocWait::Finished
                                                                         : DocWait::TimedOut;
    if (outcome != DocWait::Finished || process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        if (outcome == DocWait::Cancelled)
            return {false, docCancelledText}; // the document is left as it was
        return fail(docTimeoutText);
    }
    const QString outDir = dir.filePath(QStringLiteral("out"));
    QFile html(QDir(outDir).filePath(QStringLiteral("document.html")));
    if (process.exitStatus() != QProcess::NormalExit || !html.open(QIODevice::ReadOnly)
        || html.size() > MaxConvertedSize)
        return fail(docConvertFailedText);
    QString text = decodeText(html.readAll());

    // The converter's style sheet names its own default faces and would override the document's.
    static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    text.remove(style);

    doc.clear();
    const bool wasEditable = doc.isEditable();
    doc.setEditable(true); // loading replaces the document; it is not an edit
    doc.body()->setUndoRedoEnabled(false);
    // Pictures come as files beside the HTML; they become pictures the document owns. Only a plain
    // name of a file in the converter's own folder is read: a name that is absolute, a URL or climbs
    // out of the folder is no picture of this document, and its tag is dropped.
    static const QRegularExpression image(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression src(QStringLiteral("\\ssrc=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    const QString outPath = QDir(outDir).canonicalPath();
    QString rewritten;
    qsizetype last = 0;
    int number = 1;
    for (auto it = image.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString tag = match.captured(0);
        const QRegularExpressionMatch named = src.match(tag);
        const QString source = QUrl::fromPercentEncoding(named.captured(1).toUtf8());
        QString name;
        const QFileInfo file(outPath + QLatin1Char('/') + source);
        const bool inside = !source.isEmpty() && !source.startsWith(QLatin1Char('/')) && !source.contains(QLatin1Char(':'))
            && !source.contains(QLatin1Char('\\')) && !source.split(QLatin1Char('/')).contains(QLatin1String(".."))
            && file.isFile() && file.canonicalFilePath().startsWith(outPath + QLatin1Char('/'))
            && file.size() < MaxConvertedSize;
        if (inside) {
            QFile f(file.canonicalFilePath());
            if (f.open(QIODevice::ReadOnly)) {
                const QString suffix = file.suffix().toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
                name = QStringLiteral("pictures/doc%1.%2").arg(number++).arg(suffix.isEmpty() ? QStringLiteral("img") : suffix);
                if (!doc.addPictureData(name, f.readAll()))
                    name.clear();
            }
        }
        rewritten += QStringView(text).mid(last, match.capturedStart(0) - last);
        if (!name.isEmpty())
            rewritten += QStringView(tag).left(named.capturedStart(1)) + name + QStringView(tag).mid(named.capturedEnd(1));
        last = match.capturedEnd(0);
    }
    rewritten += QStringView(text).mid(last);
    const bool read = readHtmlText(doc.body(), rewritten);
    doc.body()->setUndoRedoEnabled(true);
    doc.setEditable(wasEditable);
    if (!read)
        return fail(docConvertFailedText);
    doc.setModified(false);
    return {true, {}};
}

DocWait waitForConverter(QProcess &process, int timeoutMs, const std::function<bool()> &cancelled)
{
    if (process.state() == QProcess::NotRunning)
        return DocWait::Finished;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    DocWait outcome = DocWait::Finished;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled && cancelled())
            outcome = DocWait::Cancelled;
        else if (clock.elapsed() > timeoutMs)
            outcome = DocWait::TimedOut;
        else
            return;
        loop.quit();
    });
    poll.start();
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return outcome;
}

LoadResult loadAnyFile(const QString &path, EwdDocument &doc, const DocImportOptions &docOptions)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ewd"))
        return loadEwdFile(path, doc);
    if (suffix == QLatin1String("doc"))
        return loadDocFile(path, doc, docOptions);
    if (suffix == QLatin1String("txt"))
        return loadTextFile(path, doc);
    doc.clear();
    if (!QFileInfo(path).isFile())
        return {false, ewdtext::missing};
    return {false, unknownTypeText};
}

} // namespace corvalen::doc
