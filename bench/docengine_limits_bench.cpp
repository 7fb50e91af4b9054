// Files at the reader's limits open fast, and a photograph costs what its own decoding costs.
// Each file is opened as the program opens it, with the page view's layout attached and every page
// laid out; beside it Qt's engine alone lays out the same content, built without our reader. The
// photograph (a JPEG of about 1.6 MB) is inserted from its file as 插入图片 does and the record
// saved, beside Qt alone reading, showing and writing the same file; a record holding it is opened,
// beside Qt decoding the same bytes. peak_rss_mb is the process's peak so far (the cases run in the order listed).
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "pagerenderer.h"
#include "prompter.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <functional>
#include <sys/resource.h>

using namespace corvalen::doc;

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct LimitCase {
    const char *name;
    std::function<void(EwdDocument &)> build; // fills an empty document, as Qt's engine alone would
};

// Each just inside the reader's limits: the worst files it still opens.
const LimitCase limitCases[] = {
    {"unbreakable paragraph of 100 000 letters",
     [](EwdDocument &doc) { doc.body()->setPlainText(QString(100000, QLatin1Char('a'))); }},
    {"170 000 empty paragraphs", [](EwdDocument &doc) { doc.body()->setPlainText(QString(169999, QLatin1Char('\n'))); }},
    {"2.9 million characters in short lines",
     [](EwdDocument &doc) {
         doc.body()->setPlainText(QString(QString(60, QChar(0x75c5)) + QLatin1Char('\n')).repeated(37500));
     }},
    {"table of 12 000 cells", [](EwdDocument &doc) { QTextCursor(doc.body()).insertTable(120, 100, standardTableFormat(100)); }},
    {"tables nested 10 deep",
     [](EwdDocument &doc) {
         QTextCursor c(doc.body());
         for (int i = 0; i < 10; ++i)
             c = c.insertTable(1, 1, standardTableFormat(1))->cellAt(0, 0).firstCursorPosition();
         c.insertText(QStringLiteral("深"));
     }},
    {"32 megapixels of pictures",
     [](EwdDocument &doc) {
         QTextCursor c(doc.body());
         for (const QString &name : {QStringLiteral("pictures/a.png"), QStringLiteral("pictures/b.png")}) {
             doc.addPictureData(name, pngOf(4000, 4000));
             insertPicture(c, name, QSizeF(400, 400));
         }
     }},
};

QByteArray limitFile(int index)
{
    static QList<QByteArray> files;
    if (files.isEmpty()) {
        for (const LimitCase &c : limitCases) {
            // Written as the program writes it: from the page view's document.
            EwdDocument doc;
            PageRenderer renderer(doc);
            c.build(doc);
            files.append(ewdData(doc));
        }
    }
    return files.at(index);
}

void BM_OpenAtLimit(benchmark::State &state)
{
    const int index = int(state.range(0));
    state.SetLabel(limitCases[index].name);
    const QByteArray file = limitFile(index);
    if (file.isEmpty()) {
        state.SkipWithError("the writer refused the file");
        return;
    }
    for (auto _ : state) {
        EwdDocument doc;
        PageRenderer renderer(doc);
        if (!loadEwdData(file, doc).ok)
            state.SkipWithError("the reader refused the file");
        renderer.prepare();
        benchmark::DoNotOptimize(renderer.pageCount());
    }
    state.counters["file_kb"] = double(file.size()) / 1024.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_QtLayoutAtLimit(benchmark::State &state)
{
    const int index = int(state.range(0));
    state.SetLabel(limitCases[index].name);
    for (auto _ : state) {
        EwdDocument doc;
        PageRenderer renderer(doc);
        limitCases[index].build(doc);
        renderer.prepare();
        benchmark::DoNotOptimize(renderer.pageCount());
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

// A camera photograph of about 1.6 MB: noise compresses badly, as a real photograph's detail does.
const QByteArray &photo()
{
    static const QByteArray bytes = [] {
        QImage image(2200, 1650, QImage::Format_RGB32);
        QRandomGenerator random(17);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(int((x + random.bounded(60)) % 256), int((y + random.bounded(60)) % 256), random.bounded(256));
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        return out;
    }();
    return bytes;
}

/** The photograph as the doctor has it: a file on the disk. */
struct PhotoFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("照片.jpg"));
    PhotoFile()
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(photo());
    }
};

const PhotoFile &photoFile()
{
    static const PhotoFile file;
    return file;
}

/** Answers 插入图片's file dialog with the photograph. */
class PhotoPrompter final : public corvalen::Prompter {
public:
    Answer message(QWidget *, const QString &, const QString &, Icon, Buttons) override { return Answer::Ok; }
    bool input(QWidget *, const QString &, const QString &, const QString &, QString *) override { return false; }
    FileAnswer openFile(QWidget *, const FileDialog &) override { return {true, photoFile().path}; }
    FileAnswer saveFile(QWidget *, const FileDialog &) override { return {}; }
};

// What the doctor waits for: 插入图片 with the photograph's file chosen (read, checked, embedded,
// placed and laid out), then 保存 of the record holding it.
void BM_PhotoFromFileAndSave(benchmark::State &state)
{
    PhotoPrompter prompter;
    const QString record = photoFile().dir.filePath(QStringLiteral("病历.ewd"));
    for (auto _ : state) {
        DocumentComponent component(&prompter);
        QTextCursor(component.body()).insertText(QStringLiteral("照片："));
        component.DocGetToolsObject()->DocRunTool(ToolsObject::InsertPicture);
        benchmark::DoNotOptimize(component.renderer().pageCount());
        component.DocSaveFile(record);
    }
    state.counters["photo_mb"] = double(photo().size()) / 1e6;
    state.counters["record_mb"] = double(QFileInfo(record).size()) / 1e6;
}

// Qt alone on the same work: the file read and decoded, shown in a document laid out in pages, and
// its bytes written to a file.
void BM_QtPhotoFromFileAndSave(benchmark::State &state)
{
    const QString out = photoFile().dir.filePath(QStringLiteral("qt.jpg"));
    for (auto _ : state) {
        QFile file(photoFile().path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        QTextDocument doc;
        doc.setPageSize(QSizeF(453, 700));
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("photo.jpg")), QImage::fromData(bytes));
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("照片："));
        QTextImageFormat image;
        image.setName(QStringLiteral("photo.jpg"));
        image.setWidth(450);
        c.insertImage(image);
        benchmark::DoNotOptimize(doc.pageCount());
        QSaveFile save(out);
        save.open(QIODevice::WriteOnly);
        save.write(bytes);
        save.commit();
    }
    state.counters["photo_mb"] = double(photo().size()) / 1e6;
}

void BM_PhotoRecordOpen(benchmark::State &state)
{
    EwdDocument source;
    PageRenderer sourceRenderer(source);
    const QString name = source.addPictureFile(photo());
    QTextCursor c(source.body());
    c.insertText(QStringLiteral("照片："));
    insertPicture(c, name, QSizeF(450, 337.5));
    const QByteArray file = ewdData(source);
    for (auto _ : state) {
        EwdDocument doc;
        PageRenderer renderer(doc);
        if (!loadEwdData(file, doc).ok)
            state.SkipWithError("the reader refused the record");
        renderer.prepare();
        benchmark::DoNotOptimize(renderer.pageCount());
    }
    state.counters["record_mb"] = double(file.size()) / 1e6;
}

void BM_QtPhotoDecode(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage::fromData(photo()));
    state.counters["photo_mb"] = double(photo().size()) / 1e6;
}

} // namespace

BENCHMARK(BM_OpenAtLimit)->DenseRange(0, int(std::size(limitCases)) - 1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QtLayoutAtLimit)->DenseRange(0, int(std::size(limitCases)) - 1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PhotoFromFileAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtPhotoFromFileAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoRecordOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtPhotoDecode)->Unit(benchmark::kMillisecond);
