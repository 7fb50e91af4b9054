#include "textimport.h"

#include "ewddocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <optional>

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

namespace {

// Setting up a new profile costs the converter most of a conversion, so one profile is kept: in the
// folder the program names, else in a temporary folder that lasts for the session.
QString keptProfileFolder(const DocImportOptions &options)
{
    if (!options.profileFolder.isEmpty())
        return options.profileFolder;
    static QTemporaryDir session(QDir::tempPath() + QStringLiteral("/corvalen-converter-XXXXXX"));
    return session.isValid() ? session.filePath(QStringLiteral("profile")) : QString();
}

/**
 * Takes the converter's division titled title (its page header or footer) out of html and returns
 * what it holds; the division ends at the </div> that closes it, nested divisions included.
 */
QString takeDivision(QString &html, const QString &title)
{
    const QRegularExpression open(QStringLiteral("<div\\b[^>]*\\btitle=\"%1\"[^>]*>").arg(title),
                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<(/?)div\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch start = open.match(html);
    if (!start.hasMatch())
        return {};
    int depth = 1;
    for (auto it = tag.globalMatch(html, start.capturedEnd(0)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        depth += m.captured(1).isEmpty() ? 1 : -1;
        if (depth == 0) {
            const QString inner = html.mid(start.capturedEnd(0), m.capturedStart(0) - start.capturedEnd(0));
            html.remove(start.capturedStart(0), m.capturedEnd(0) - start.capturedStart(0));
            return inner;
        }
    }
    // Unclosed: the rest of the text is the division's.
    const QString inner = html.mid(start.capturedEnd(0));
    html.truncate(start.capturedStart(0));
    return inner;
}

} // namespace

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
    // A fixed plain name: whatever the user's file is called cannot be read as an option.
    const QString input = dir.filePath(QStringLiteral("in/document.doc"));
    if (!QFile::copy(path, input))
        return fail(docConvertFailedText);

    // One converter at a time uses the kept profile (a second copy of the program converting at the
    // same moment would hand its file to the first one's converter); the other gets a profile of its own.
    QString profile = keptProfileFolder(options);
    std::optional<QLockFile> profileLock;
    if (!profile.isEmpty() && QDir().mkpath(QFileInfo(profile).absolutePath())) {
        profileLock.emplace(profile + QStringLiteral(".lock"));
        profileLock->setStaleLockTime(0); // a conversion may take long; only a dead owner frees it
        if (!profileLock->tryLock(0))
            profile.clear();
    } else {
        profile.clear();
    }
    if (profile.isEmpty())
        profile = dir.filePath(QStringLiteral("profile"));
    QDir().mkpath(profile);

    QProcess process;
    process.setProgram(converter);
    process.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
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
    const QString outDir = dir.filePath(QStringLiteral("out"));
    QFile html(QDir(outDir).filePath(QStringLiteral("document.html")));
    const bool converted = outcome == DocWait::Finished && process.state() == QProcess::NotRunning
        && process.exitStatus() == QProcess::NormalExit && html.open(QIODevice::ReadOnly);
    if (!converted && profileLock && profileLock->isLocked()) {
        // A converter stopped while it set the profile up may leave it half made: the next import
        // starts from a new one.
        process.kill();
        process.waitForFinished(5000);
        QDir(profile).removeRecursively();
    }
    if (outcome != DocWait::Finished || process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        if (outcome == DocWait::Cancelled)
            return {false, docCancelledText}; // the document is left as it was
        return fail(docTimeoutText);
    }
    if (!converted || html.size() > MaxConvertedSize)
        return fail(docConvertFailedText);
    QString text = decodeText(html.readAll());

    // The converter's style sheet names its own default faces and would override the document's.
    static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    text.remove(style);
    // The converter writes a page-number field as its own tag around the number it had last shown;
    // it becomes a mark that no text holds, and the mark a page-number field of the record.
    const QString pageMark = QStringLiteral("CorvalenPageNumber") + QUuid::createUuid().toString(QUuid::Id128);
    static const QRegularExpression pageField(QStringLiteral("<sdfield\\b[^>]*\\btype=\"?page\\b[^>]*>.*?</sdfield>"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    text.replace(pageField, pageMark);
    // Header and footer come as divisions of the body; each goes to its own part of the record.
    const QString headerHtml = takeDivision(text, QStringLiteral("header"));
    const QString footerHtml = takeDivision(text, QStringLiteral("footer"));

    doc.clear();
    const bool wasEditable = doc.isEditable();
    doc.setEditable(true); // loading replaces the document; it is not an edit
    // Pictures come as files beside the HTML; they become pictures the document owns. Only a plain
    // name of a file in the converter's own folder is read: a name that is absolute, a URL or climbs
    // out of the folder is no picture of this document, and its tag is dropped.
    static const QRegularExpression image(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression src(QStringLiteral("\\ssrc=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    const QString outPath = QDir(outDir).canonicalPath();
    int number = 1;
    auto withOwnPictures = [&](const QString &part) {
        QString rewritten;
        qsizetype last = 0;
        for (auto it = image.globalMatch(part); it.hasNext();) {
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
            rewritten += QStringView(part).mid(last, match.capturedStart(0) - last);
            if (!name.isEmpty())
                rewritten += QStringView(tag).left(named.capturedStart(1)) + name + QStringView(tag).mid(named.capturedEnd(1));
            last = match.capturedEnd(0);
        }
        rewritten += QStringView(part).mid(last);
        return rewritten;
    };
    bool read = true;
    const std::pair<QTextDocument *, const QString *> parts[] = {
        {doc.body(), &text}, {doc.header(), &headerHtml}, {doc.footer(), &footerHtml}};
    for (auto [part, partHtml] : parts) {
        part->setUndoRedoEnabled(false);
        if (read && (part == doc.body() || !partHtml->trimmed().isEmpty()))
            read = readHtmlText(part, withOwnPictures(*partHtml));
        for (QTextCursor mark = part->find(pageMark); read && !mark.isNull(); mark = part->find(pageMark, mark)) {
            mark.removeSelectedText();
            insertPageNumberField(mark);
        }
        part->setUndoRedoEnabled(true);
    }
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
    // A negative limit waits for as long as the converter runs (or until cancelled).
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
        else if (timeoutMs >= 0 && clock.elapsed() > timeoutMs)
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
