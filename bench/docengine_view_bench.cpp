// One keystroke and one Enter at the start, in the middle and at the end of a 1 000-page record: what
// the page view costs (key handling, relayout, caret scrolling and painting the pages in sight)
// beside Qt's own document layout doing the edit alone on the same content, in the same run. The
// record is a real one: the progress-note template (header, footer with its page number, headings)
// followed by the shipped sample documents over and over (tables, faces, sizes, line heights).
// Goal for the view: under one 60 Hz frame (16 ms) at worst, Enter at the end within 1.5x the
// engine. Run under bench/run-with-screen-reader.sh the accessibility bridge is really on and a
// screen reader's listener takes every text-changed event; "accessible" says which run it was.
// And 全匀齐 on the whole record beside the plain layout of the same record.
#include "documentcomponent.h"
#include "ewddocument.h"
#include "fonts.h"
#include "pagerenderer.h"
#include "pageview.h"
#include "prompter.h"
#include "templatesource.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <functional>

#include <benchmark/benchmark.h>

using namespace corvalen::doc;

namespace {

class SilentPrompter final : public corvalen::Prompter {
public:
    Answer message(QWidget *, const QString &, const QString &, Icon, Buttons) override { return Answer::Ok; }
    bool input(QWidget *, const QString &, const QString &, const QString &, QString *) override { return false; }
    FileAnswer openFile(QWidget *, const FileDialog &) override { return {}; }
    FileAnswer saveFile(QWidget *, const FileDialog &) override { return {}; }
};

constexpr int RecordPages = 1000;

QDir templatesFolder()
{
    return QDir(QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../templates")));
}

/** The bodies of the shipped sample documents, each built as the setup step builds it. */
const QList<QTextDocumentFragment> &sampleBodies()
{
    static const QList<QTextDocumentFragment> bodies = [] {
        QList<QTextDocumentFragment> result;
        const QDir samples(templatesFolder().filePath(QStringLiteral("模板库")));
        for (const QString &name : samples.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
            EwdDocument sample;
            QString error;
            if (corvalen::BuildTemplateFromSource(samples.filePath(name), sample, &error))
                result.append(QTextDocumentFragment(sample.body()));
        }
        return result;
    }();
    return bodies;
}

/**
 * Makes text a record of at least wanted pages: what it holds (the progress-note template), then
 * the sample bodies in turn. Returns false if the shipped sources could not be built.
 */
bool growRecord(QTextDocument *text, const std::function<int()> &pages, int wanted)
{
    if (sampleBodies().isEmpty())
        return false;
    QTextCursor c(text);
    qsizetype next = 0;
    while (pages() < wanted) {
        c.movePosition(QTextCursor::End);
        c.beginEditBlock();
        for (int i = 0; i < 20; ++i) {
            c.insertBlock();
            c.insertFragment(sampleBodies().at(next++ % sampleBodies().size()));
        }
        c.endEditBlock();
    }
    text->clearUndoRedoStacks();
    return true;
}

bool startFromTemplate(EwdDocument &record)
{
    QString error;
    return corvalen::BuildTemplateFromSource(templatesFolder().filePath(QStringLiteral("格式模板/病程记录.html")), record, &error);
}

enum Place { Start, Middle, End };
const char *placeName(int place) { return place == Start ? "start" : place == Middle ? "middle" : "end"; }

int positionAt(QTextDocument *doc, int place)
{
    if (place == Start)
        return 0;
    if (place == End)
        return doc->characterCount() - 1;
    return doc->findBlockByNumber(doc->blockCount() / 2).position() + 10;
}

/** Each edit timed on its own, so the worst one shows beside the mean. */
template <typename Edit>
void timeEdits(benchmark::State &state, Edit edit)
{
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        edit();
        worst = qMax(worst, t.nsecsElapsed() / 1e6);
    }
    state.counters["worst_ms"] = worst;
}

void viewEdit(benchmark::State &state, bool enter)
{
    SilentPrompter prompter;
    DocumentComponent component(&prompter);
    component.resize(1000, 800);
    component.show();
    if (!startFromTemplate(component.document())) {
        state.SkipWithError("the shipped templates could not be built");
        return;
    }
    component.renderer().prepare();
    if (!growRecord(component.body(), [&] { return component.renderer().pageCount(); }, RecordPages)) {
        state.SkipWithError("the shipped sample documents could not be built");
        return;
    }
    PageView *view = component.pageView();
    QTextCursor at(component.body());
    at.setPosition(positionAt(component.body(), int(state.range(0))));
    view->setTextCursor(at);
    view->setFocus();
    view->ensureCursorVisible();
    QCoreApplication::processEvents();
    timeEdits(state, [&] {
        QKeyEvent press(QEvent::KeyPress, enter ? Qt::Key_Return : Qt::Key_A, Qt::NoModifier,
                        enter ? QStringLiteral("\r") : QStringLiteral("字"));
        QApplication::sendEvent(view, &press);
        // What the edit left for the event loop: Qt's size report and the repaint the view asked
        // for, drawn now rather than at the next frame; with a screen reader, the events it is sent.
        QCoreApplication::processEvents();
    });
    state.SetLabel(placeName(int(state.range(0))));
    state.counters["pages"] = component.renderer().pageCount();
    state.counters["accessible"] = QAccessible::isActive();
}

void engineEdit(benchmark::State &state, bool enter)
{
    // The same content in a plain QTextDocument, laid out in points as a record is: at the screen's
    // resolution the page body (given in points) would hold a quarter less text, and its pages would
    // be a shorter record than the view's.
    EwdDocument record;
    const QRectF body = PageGeometry::fromSetup(record.pageSetup()).body;
    PointsDevice device;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDefaultFont(record.body()->defaultFont());
    doc.setUseDesignMetrics(true);
    doc.setDocumentMargin(0);
    doc.setPageSize(body.size());
    if (!startFromTemplate(record)) {
        state.SkipWithError("the shipped templates could not be built");
        return;
    }
    QTextCursor(&doc).insertFragment(QTextDocumentFragment(record.body()));
    if (!growRecord(&doc, [&] { return doc.pageCount(); }, RecordPages)) {
        state.SkipWithError("the shipped sample documents could not be built");
        return;
    }
    QTextCursor c(&doc);
    c.setPosition(positionAt(&doc, int(state.range(0))));
    timeEdits(state, [&] {
        if (enter)
            c.insertBlock();
        else
            c.insertText(QStringLiteral("字"));
        // The layout finished, as the view needs it for its page count and scroll range.
        benchmark::DoNotOptimize(doc.pageCount());
    });
    state.SetLabel(placeName(int(state.range(0))));
    state.counters["pages"] = doc.pageCount();
}

void BM_ViewKeystroke1000Pages(benchmark::State &state) { viewEdit(state, false); }
void BM_EngineKeystroke1000Pages(benchmark::State &state) { engineEdit(state, false); }
void BM_ViewEnter1000Pages(benchmark::State &state) { viewEdit(state, true); }
void BM_EngineEnter1000Pages(benchmark::State &state) { engineEdit(state, true); }
BENCHMARK(BM_ViewKeystroke1000Pages)->DenseRange(Start, End)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineKeystroke1000Pages)->DenseRange(Start, End)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ViewEnter1000Pages)->DenseRange(Start, End)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineEnter1000Pages)->DenseRange(Start, End)->Unit(benchmark::kMillisecond)->MinTime(1.0);

/**
 * Select all, set the alignment and draw the first page, on the real 300-page record: 全匀齐
 * (distributed, from left-aligned) beside the plain layout of the same record (left-aligned, from
 * justified), which Qt's layout does alone.
 */
void BM_AlignWhole300PageRecord(benchmark::State &state)
{
    SilentPrompter prompter;
    DocumentComponent component(&prompter);
    if (!startFromTemplate(component.document())) {
        state.SkipWithError("the shipped templates could not be built");
        return;
    }
    component.renderer().prepare();
    growRecord(component.body(), [&] { return component.renderer().pageCount(); }, 300);
    QImage page(600, 850, QImage::Format_RGB32);
    auto align = [&](int code) {
        QTextCursor all(component.body());
        all.select(QTextCursor::Document);
        component.pageView()->setTextCursor(all);
        component.DocSetAlignment(code);
        QPainter p(&page);
        component.renderer().renderPage(p, 0);
        benchmark::DoNotOptimize(component.renderer().pageCount());
    };
    const int target = int(state.range(0));
    const int from = target == 4 ? 0 : 3;
    for (auto _ : state) {
        state.PauseTiming();
        align(from);
        state.ResumeTiming();
        align(target);
    }
    state.SetLabel(target == 4 ? "全匀齐" : "普通排版（左对齐）");
    state.counters["pages"] = component.renderer().pageCount();
}
BENCHMARK(BM_AlignWhole300PageRecord)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
