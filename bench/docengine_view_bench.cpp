// One keystroke and one Enter at the start, in the middle and at the end of a 300-page record: what
// the page view costs (key handling, relayout, caret scrolling and painting the pages in sight)
// beside Qt's own document layout doing the edit alone on the same content, in the same run. Goal
// for the view: within 1.3x of the engine and under one 60 Hz frame (16 ms) at worst. And 全匀齐 on
// the whole record beside 匀齐 (justified, no distributing) on the same record.
#include "documentcomponent.h"
#include "ewddocument.h"
#include "fonts.h"
#include "pagerenderer.h"
#include "pageview.h"
#include "prompter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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

const QString paragraph = QStringLiteral(
    "患者于入院前三天受凉后出现咳嗽、咳痰，痰为白色黏痰，量中等，伴发热，体温最高38.5℃，无胸痛、咯血。");

void fill(QTextDocument *doc, const std::function<int()> &pages, int wanted)
{
    QTextCursor c(doc);
    c.beginEditBlock();
    for (int i = 0; i < 400; ++i)
        c.insertText(paragraph + QLatin1Char('\n'));
    c.endEditBlock();
    while (pages() < wanted) {
        c.movePosition(QTextCursor::End);
        c.beginEditBlock();
        for (int i = 0; i < 200; ++i)
            c.insertText(paragraph + QLatin1Char('\n'));
        c.endEditBlock();
    }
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
    fill(component.body(), [&] { return component.renderer().pageCount(); }, 300);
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
        // for, drawn now rather than at the next frame.
        QCoreApplication::processEvents();
    });
    state.SetLabel(placeName(int(state.range(0))));
    state.counters["paragraphs"] = component.body()->blockCount();
}

void engineEdit(benchmark::State &state, bool enter)
{
    // The same text in the same face and page body as a record, in a plain QTextDocument, laid out
    // in points as a record is: at the screen's resolution the page body (given in points) would
    // hold a quarter less text, and its 300 pages would be a shorter record than the view's.
    const EwdDocument record;
    const QRectF body = PageGeometry::fromSetup(record.pageSetup()).body;
    PointsDevice device;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDefaultFont(record.body()->defaultFont());
    doc.setUseDesignMetrics(true);
    doc.setDocumentMargin(0);
    doc.setPageSize(body.size());
    fill(&doc, [&] { return doc.pageCount(); }, 300);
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
    state.counters["paragraphs"] = doc.blockCount();
}

void BM_ViewKeystroke300Pages(benchmark::State &state) { viewEdit(state, false); }
void BM_EngineKeystroke300Pages(benchmark::State &state) { engineEdit(state, false); }
void BM_ViewEnter300Pages(benchmark::State &state) { viewEdit(state, true); }
void BM_EngineEnter300Pages(benchmark::State &state) { engineEdit(state, true); }
BENCHMARK(BM_ViewKeystroke300Pages)->DenseRange(Start, End)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineKeystroke300Pages)->DenseRange(Start, End)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ViewEnter300Pages)->DenseRange(Start, End)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineEnter300Pages)->DenseRange(Start, End)->Unit(benchmark::kMillisecond)->MinTime(1.0);

/** Select all, set the alignment (3 justified, 4 distributed) and draw the first page. */
void BM_AlignWhole300PageRecord(benchmark::State &state)
{
    SilentPrompter prompter;
    DocumentComponent component(&prompter);
    fill(component.body(), [&] { return component.renderer().pageCount(); }, 300);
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
    for (auto _ : state) {
        align(int(state.range(0)));
        state.PauseTiming();
        align(0);
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 4 ? "全匀齐" : "匀齐");
    state.counters["pages"] = component.renderer().pageCount();
}
BENCHMARK(BM_AlignWhole300PageRecord)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
