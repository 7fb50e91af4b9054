// One keystroke at the end of a 300-page record: what the page view costs (key handling, relayout,
// caret scrolling and painting the pages in sight) beside Qt's own document layout doing the
// relayout alone for the same content. Goal for the view: well under one 60 Hz frame (16 ms).
#include "documentcomponent.h"
#include "fonts.h"
#include "pagerenderer.h"
#include "pageview.h"
#include "prompter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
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

void BM_ViewKeystrokeAtEndOf300Pages(benchmark::State &state)
{
    SilentPrompter prompter;
    DocumentComponent component(&prompter);
    component.resize(1000, 800);
    component.show();
    fill(component.body(), [&] { return component.renderer().pageCount(); }, 300);
    PageView *view = component.pageView();
    QTextCursor end(component.body());
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    view->setFocus();
    view->ensureCursorVisible();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("字"));
        QApplication::sendEvent(view, &press);
        view->viewport()->repaint(); // the pages in sight, drawn now rather than at the next frame
    }
    state.counters["pages"] = component.renderer().pageCount();
}
BENCHMARK(BM_ViewKeystrokeAtEndOf300Pages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EngineKeystrokeAtEndOf300Pages(benchmark::State &state)
{
    QTextDocument doc;
    doc.setUseDesignMetrics(true);
    doc.setDocumentMargin(0);
    doc.setPageSize(QSizeF(415, 698)); // the body area of an A4 page in points
    fill(&doc, [&] { return doc.pageCount(); }, 300);
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    for (auto _ : state) {
        c.insertText(QStringLiteral("字"));
        benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    }
    state.counters["pages"] = doc.pageCount();
}
BENCHMARK(BM_EngineKeystrokeAtEndOf300Pages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
