// Cost of the .ewd reader and writer beside Qt's own HTML reader and writer on the same content:
// a 30-page record opened, filled twenty times and saved, and a 300-page document opened as a
// doctor opens it, laid out in pages, beside Qt's setHtml laid out the same way; and a .doc imported
// with a new converter profile and with the kept one, beside the converter alone.
#include "ewddocument.h"
#include "ewdformat.h"
#include "pagerenderer.h"
#include "textimport.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <benchmark/benchmark.h>

using namespace corvalen::doc;

namespace {

// About one A4 page of a record per page: 25 paragraphs of mixed formatting, a table every fifth page.
void buildRecord(EwdDocument &doc, int pages)
{
    QTextCursor c(doc.body());
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("宋体")});
    plain.setFontPointSize(10.5);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat kai = plain;
    kai.setFontFamilies({QStringLiteral("楷体_GB2312")});
    c.insertText(QStringLiteral("姓名：[姓名]  性别：[性别]  年龄：[年龄]  住院号：[住院号]"), bold);
    for (int page = 0; page < pages; ++page) {
        for (int line = 0; line < 25; ++line) {
            c.insertBlock();
            c.insertText(QStringLiteral("第%1页第%2段：").arg(page + 1).arg(line + 1), bold);
            c.insertText(QStringLiteral("患者于入院前三天受凉后出现咳嗽、咳痰，为白色黏痰，量不多，无发热、"), plain);
            c.insertText(QStringLiteral("胸痛及咯血，"), kai);
            c.insertText(QStringLiteral("诊断：[诊断]。"), plain);
        }
        if (page % 5 == 0) {
            c.insertBlock();
            QTextTable *table = c.insertTable(6, 4, standardTableFormat(4));
            if (page == 0)
                doc.setTableName(table, QStringLiteral("表1"));
            for (int r = 0; r < 6; ++r)
                for (int k = 0; k < 4; ++k)
                    table->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("项目%1").arg(r * 4 + k));
            c.movePosition(QTextCursor::End);
        }
    }
    c.insertBlock();
    const int at = c.position();
    c.insertText(QStringLiteral("医师签名："));
    doc.setBookmark(QStringLiteral("签名"), at + 5, at + 5);
    doc.setBookmark(QStringLiteral("日期"), 0, 0);
    doc.setHeaderText(QStringLiteral("某某医院\r\n住院病历"), AlignCentreCode);
    doc.setModified(false);
}

void applyTwentyFills(EwdDocument &doc)
{
    const QString placeholders[] = {QStringLiteral("[姓名]"), QStringLiteral("[性别]"), QStringLiteral("[年龄]"),
                                    QStringLiteral("[住院号]")};
    for (const QString &p : placeholders)
        replaceText(doc, p, QStringLiteral("张三"));
    for (int i = 0; i < 10; ++i)
        replaceText(doc, QStringLiteral("[无此项%1]").arg(i), QStringLiteral("x"));
    replaceText(doc, QStringLiteral("[诊断]"), QStringLiteral("社区获得性肺炎"));
    for (int i = 1; i <= 3; ++i)
        doc.setTableCellText(QStringLiteral("表1"), i, 2, QStringLiteral("填写%1").arg(i));
    doc.setBookmarkText(QStringLiteral("签名"), QStringLiteral("李医生"));
    doc.setBookmarkText(QStringLiteral("日期"), QStringLiteral("2024年5月1日"));
}

struct Fixture {
    explicit Fixture(int pages)
    {
        EwdDocument doc;
        buildRecord(doc, pages);
        ewdPath = dir.filePath(QStringLiteral("record.ewd"));
        htmlPath = dir.filePath(QStringLiteral("record.html"));
        saveEwdFile(ewdPath, doc);
        QFile html(htmlPath);
        html.open(QIODevice::WriteOnly);
        html.write(doc.body()->toHtml().toUtf8());
    }
    QTemporaryDir dir;
    QString ewdPath;
    QString htmlPath;
};

Fixture &fixture(int pages)
{
    static Fixture thirty(30);
    static Fixture threeHundred(300);
    return pages == 30 ? thirty : threeHundred;
}

void openHtml(const QString &path, EwdDocument &doc)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    doc.clear();
    doc.body()->setHtml(QString::fromUtf8(file.readAll()));
}

void saveHtml(const QString &path, const EwdDocument &doc)
{
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(doc.body()->toHtml().toUtf8());
    file.commit();
}

// A doctor's open: the file read into the document the page view shows, with its page layout
// attached, and laid out to the last page (the view needs the page count for its scroll range).
void BM_EwdOpen(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    EwdDocument doc;
    PageRenderer renderer(doc);
    for (auto _ : state) {
        const LoadResult result = loadEwdFile(f.ewdPath, doc);
        if (!result.ok)
            state.SkipWithError("load failed");
        renderer.prepare();
        benchmark::DoNotOptimize(renderer.pageCount());
    }
    state.counters["pages"] = renderer.pageCount();
}

// Qt's engine alone: setHtml of the same content into a document laid out as the page view lays a
// record out (points on a 72-dpi device, design metrics, the page body as its page size).
void BM_QtHtmlOpen(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const EwdDocument record;
    const QRectF body = PageGeometry::fromSetup(record.pageSetup()).body;
    PointsDevice device;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&device);
    doc.setUseDesignMetrics(true);
    doc.setDocumentMargin(0);
    doc.setPageSize(body.size());
    for (auto _ : state) {
        QFile file(f.htmlPath);
        file.open(QIODevice::ReadOnly);
        doc.setHtml(QString::fromUtf8(file.readAll()));
        benchmark::DoNotOptimize(doc.pageCount());
    }
    state.counters["pages"] = doc.pageCount();
}

void BM_EwdSave(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    EwdDocument doc;
    loadEwdFile(f.ewdPath, doc);
    const QString out = f.dir.filePath(QStringLiteral("out.ewd"));
    for (auto _ : state)
        saveEwdFile(out, doc);
}

void BM_QtHtmlSave(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    EwdDocument doc;
    loadEwdFile(f.ewdPath, doc);
    const QString out = f.dir.filePath(QStringLiteral("out.html"));
    for (auto _ : state)
        saveHtml(out, doc);
}

void BM_EwdOpenFillSave(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString out = f.dir.filePath(QStringLiteral("filled.ewd"));
    EwdDocument doc;
    for (auto _ : state) {
        loadEwdFile(f.ewdPath, doc);
        applyTwentyFills(doc);
        saveEwdFile(out, doc);
    }
}

void BM_QtHtmlOpenFillSave(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString out = f.dir.filePath(QStringLiteral("filled.html"));
    EwdDocument doc;
    for (auto _ : state) {
        openHtml(f.htmlPath, doc);
        applyTwentyFills(doc); // the table name does not survive HTML; those three fills find nothing
        saveHtml(out, doc);
    }
}

// A .doc of a few pages with header, footer and a table, made by the converter itself (so no binary
// file is kept in the tree); empty when no converter is installed.
struct DocFixture {
    QTemporaryDir dir;
    QString doc;
    DocFixture()
    {
        const QString converter = findDocConverter();
        if (converter.isEmpty())
            return;
        EwdDocument record;
        buildRecord(record, 5);
        QString body = record.body()->toHtml();
        body.replace(QStringLiteral("<body"), QStringLiteral("<body><div title=\"header\"><p align=\"center\">某某医院病程记录</p></div"));
        body.replace(QStringLiteral("</body>"), QStringLiteral("<div title=\"footer\"><p align=\"center\">第 <sdfield type=PAGE subtype=RANDOM format=PAGE>1</sdfield> 页</p></div></body>"));
        const QString html = dir.filePath(QStringLiteral("record.html"));
        QFile file(html);
        file.open(QIODevice::WriteOnly);
        file.write(body.toUtf8());
        file.close();
        QProcess make;
        make.start(converter, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("make"))).toString(),
                               QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("doc:MS Word 97"),
                               QStringLiteral("--outdir"), dir.path(), html});
        make.waitForFinished(-1);
        if (QFileInfo::exists(dir.filePath(QStringLiteral("record.doc"))))
            doc = dir.filePath(QStringLiteral("record.doc"));
    }
};

DocFixture &docFixture()
{
    static DocFixture fixture;
    return fixture;
}

// 打开 of a .doc: the converter's run and the reading of what it wrote. Arg 0: a new profile for
// every import, as before; arg 1: the kept profile, as every import after the first now runs.
void BM_DocImport(benchmark::State &state)
{
    DocFixture &f = docFixture();
    if (f.doc.isEmpty()) {
        state.SkipWithError("no office converter installed");
        return;
    }
    const bool kept = state.range(0) == 1;
    DocImportOptions options;
    options.timeoutMs = -1;
    options.profileFolder = f.dir.filePath(QStringLiteral("kept"));
    if (kept) {
        EwdDocument first;
        loadDocFile(f.doc, first, options); // sets the kept profile up, as the first import does
    }
    EwdDocument doc;
    for (auto _ : state) {
        if (!kept) {
            state.PauseTiming();
            QDir(options.profileFolder).removeRecursively();
            state.ResumeTiming();
        }
        if (!loadDocFile(f.doc, doc, options).ok)
            state.SkipWithError("the import failed");
    }
    state.SetLabel(kept ? "kept profile" : "new profile");
    state.counters["pages"] = doc.body()->pageCount();
}

// The converter alone on the same file with a kept profile: what no reader of ours can save.
void BM_ConverterAlone(benchmark::State &state)
{
    DocFixture &f = docFixture();
    if (f.doc.isEmpty()) {
        state.SkipWithError("no office converter installed");
        return;
    }
    const QString profile = QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("alone"))).toString();
    auto convert = [&] {
        QProcess process;
        process.start(findDocConverter(), {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                           QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("html"),
                                           QStringLiteral("--outdir"), f.dir.filePath(QStringLiteral("out")), f.doc});
        process.waitForFinished(-1);
    };
    convert();
    for (auto _ : state)
        convert();
}

} // namespace

BENCHMARK(BM_EwdOpenFillSave)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlOpenFillSave)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EwdOpen)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlOpen)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EwdSave)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlSave)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ConverterAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
