// Pages as the doctor sees and prints them: pagination, header, footer, page numbers, watermark,
// distributed lines, zoom and header / footer editing, drawn through the one page routine.
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "fonts.h"
#include "pagerenderer.h"
#include "pageview.h"
#include "scriptedprompter.h"
#include "testrundir.h"

#include <QApplication>
#include <QTextTable>
#include <QFontMetricsF>
#include <QHash>
#include <QScreen>
#include <QScopeGuard>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>

using namespace corvalen::doc;
using corvalen::FontRecord;

namespace {

// Fixture shared by every test here. Each test gets a fresh DocumentComponent sized 900 by 700, so
// the view's viewport and scroll ranges are the same on every run. The helpers render single pages
// into images, count dark pixels and read PDFs back with the pdftotext and pdfinfo command-line
// tools.
class RenderTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before the first SetUp, so every component is built and laid
    // out after the substitutions are in place.
    static void SetUpTestSuite() { InstallFontSubstitutions(); }
    void SetUp() override
    {
        // The component keeps a pointer to prompter. prompter is declared before component, so it
        // is constructed first and destroyed after the component is gone.
        component = std::make_unique<DocumentComponent>(&prompter);
        component->resize(900, 700);
    }
    /** Fills the body with numbered paragraphs until it covers the given number of pages. */
    void fillPages(int pages)
    {
        // Page count is checked only between batches of 20 paragraphs, so the body ends somewhere
        // on its last page rather than at a break. n keeps counting across batches, so each
        // paragraph text ("第1段", "第2段", …) is unique and tests can search for it.
        QTextCursor c(component->body());
        int n = 0;
        while (component->renderer().pageCount() < pages) {
            for (int i = 0; i < 20; ++i)
                c.insertText(QStringLiteral("第%1段：患者主诉反复咳嗽、咳痰三年，加重一周。\n").arg(++n));
        }
    }
    QImage renderPage(int page, double scale = 1.0)
    {
        // The image is the paper size times scale, and the painter is scaled by the same factor,
        // so renderPage always draws in paper units. Gray fill marks whatever the renderer leaves
        // untouched.
        const QSizeF paper = component->renderer().geometry().paper * scale;
        QImage image(paper.toSize(), QImage::Format_ARGB32);
        image.fill(Qt::gray);
        QPainter p(&image);
        p.scale(scale, scale);
        component->renderer().renderPage(p, page);
        return image;
    }
    // Clipping to the image lets callers pass header or footer rects that stick out past the
    // paper. The threshold 160 excludes the background: Qt::gray is (160,160,160), whose qGray is
    // exactly 160, and white paper is 255, so only text or lines darker than that count.
    static int inkPixels(const QImage &image, const QRect &area)
    {
        int count = 0;
        const QRect r = area.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    ++count;
        return count;
    }
    static QString pdfText(const QString &pdf)
    {
        // -layout keeps words in their page positions and "-" sends the text to stdout. If the
        // tool is missing or does not finish within 30 s, the result is empty and the callers'
        // expectations fail.
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static int pdfPages(const QString &pdf)
    {
        QProcess p;
        // Reads the "Pages:" line of pdfinfo. -1 when no such line appears (tool missing, file
        // unreadable), which no expected count matches.
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(30000);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    void typeText(QWidget *target, const QString &text)
    {
        // One KeyPress per QChar with key code 0 and the character as text, as an input method
        // delivers typing; no release is sent. A character beyond 16 bits would arrive here as two
        // separate halves, so callers send such text in one event themselves.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
        }
    }
    /** A page-number field in the footer between two texts: "第" field "页". */
    void footerWithPageNumber()
    {
        // The footer becomes "第页". End then one step left puts the cursor between the two
        // characters (position 1), where the field goes.
        component->DocGetPageLayoutObject()->DocSetFooterText(QStringLiteral("第页"), 1);
        QTextCursor c(component->document().footer());
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::Left);
        insertPageNumberField(c);
    }

    corvalen::test::ScriptedPrompter prompter;
    std::unique_ptr<DocumentComponent> component;
};

TEST_F(RenderTest, BodyIsPaginatedIntoBodyAreasOfThePaper)
{
    // Three pages of body, then checks that the paper is A4 in points and that the body document's
    // page height equals the body area. Pagination of the body document therefore lines up with
    // the body rectangle of each printed page.
    fillPages(3);
    PageRenderer &r = component->renderer();
    EXPECT_EQ(r.pageCount(), 3);
    const PageGeometry g = r.geometry();
    EXPECT_NEAR(g.paper.width(), 210 * PointsPerMm, 0.5);
    EXPECT_NEAR(g.paper.height(), 297 * PointsPerMm, 0.5);
    EXPECT_NEAR(component->body()->pageSize().height(), g.body.height(), 0.01);
    EXPECT_EQ(r.pageOfPosition(0), 0);
    // The last character (characterCount() - 1) must sit on page index 2, the third page, with
    // page indices counting from 0.
    EXPECT_EQ(r.pageOfPosition(component->body()->characterCount() - 1), 2);
    // No line straddles a page break.
    const double h = g.body.height();
    // Line tops are in body-document coordinates. int(top / h) gives the page the line starts on,
    // and its bottom must end before that page's end. Example: with h = 700, a line at top 690 and
    // height 20 starts on page 0 and ends at 710 > 700, which fails.
    for (QTextBlock b = component->body()->begin(); b.isValid(); b = b.next()) {
        const QRectF br = component->body()->documentLayout()->blockBoundingRect(b);
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            const double top = br.top() + line.y();
            const int pageTop = int(top / h);
            EXPECT_LE(top + line.height(), (pageTop + 1) * h + 0.01) << b.text().toStdString();
        }
    }
}

TEST_F(RenderTest, PageSetupChangesPaperAndPagination)
{
    fillPages(3);
    PageSetup s = component->document().pageSetup();
    // Only the orientation changes. Paper and body width must follow, and wider, shorter pages
    // hold fewer lines, so the same text needs more than three pages.
    s.orientation = QPageLayout::Landscape;
    component->document().setPageSetup(s);
    const PageGeometry g = component->renderer().geometry();
    EXPECT_GT(g.paper.width(), g.paper.height());
    EXPECT_NEAR(component->body()->pageSize().width(), g.body.width(), 0.01);
    EXPECT_GT(component->renderer().pageCount(), 3);
}

TEST_F(RenderTest, TallHeaderOrFooterPushesTheBodyInsteadOfCoveringIt)
{
    const PageGeometry plain = component->renderer().geometry();
    // Six header lines separated by "\r\n" and six footer lines separated by bare "\r". Both
    // separators must break lines for the header and footer to grow tall enough to reach into the
    // plain body area.
    component->DocGetPageLayoutObject()->DocSetHeaderText(
        QStringLiteral("某某医院\r\n姓名：张三  住院号：123\r\n科别：内科\r\n床号：5\r\n诊断：肺炎\r\n主管：李四"), 1);
    component->DocGetPageLayoutObject()->DocSetFooterText(QStringLiteral("一\r二\r三\r四\r五\r六"), 1);
    const PageRenderer &r = component->renderer();
    const PageGeometry g = r.geometry();
    EXPECT_GT(g.body.top(), plain.body.top());
    EXPECT_GE(g.body.top(), r.headerRect().bottom());
    EXPECT_LE(g.body.bottom(), r.footerRect().top());
    EXPECT_NEAR(component->body()->pageSize().height(), g.body.height(), 0.01);
    // and back when the header is emptied
    component->DocGetPageLayoutObject()->DocSetHeaderText(QString(), 1);
    component->DocGetPageLayoutObject()->DocSetFooterText(QString(), 1);
    EXPECT_EQ(component->renderer().geometry(), plain);
}

TEST_F(RenderTest, RenderedPageCarriesHeaderFooterWatermarkAndOwnPageNumber)
{
    fillPages(2);
    component->DocGetPageLayoutObject()->DocSetHeaderText(QStringLiteral("某某医院 住院病历"), 1);
    footerWithPageNumber();
    ToolsObject *tools = component->DocGetToolsObject();
    // The colour 8429696 is 0x80A080: its three bytes are 128, 160 and 128. This is the exact
    // pixel value counted below.
    tools->DocSetWatermarkFont(FontRecord{false, 120, QStringLiteral("楷体_GB2312")});
    tools->DocSetWatermarkColour(8429696);
    tools->DocSetWatermarkText(QStringLiteral("病历取消"));

    const PageRenderer &r = component->renderer();
    const QImage page0 = renderPage(0);
    const QImage page1 = renderPage(1);
    const QRect header = r.headerRect().toAlignedRect();
    const QRect footer = r.footerRect().toAlignedRect();
    // The thresholds only require some ink in each band: the header text must reach more than 50
    // dark pixels, the shorter footer more than 20.
    EXPECT_GT(inkPixels(page0, header), 50);
    EXPECT_GT(inkPixels(page0, footer), 20);
    // The same header on both pages; the footers differ only by their page numbers.
    EXPECT_EQ(page0.copy(header), page1.copy(header));
    EXPECT_NE(page0.copy(footer), page1.copy(footer));
    // The watermark's colour (red 128, green 160, blue 128) covers a good part of the page.
    int watermark = 0;
    // Every second pixel in both directions is sampled, a quarter of the page. Only exact matches
    // count, so antialiased watermark edges are left out. More than 500 samples means roughly 2000
    // solid watermark pixels.
    for (int y = 0; y < page0.height(); y += 2)
        for (int x = 0; x < page0.width(); x += 2)
            if (page0.pixel(x, y) == qRgb(128, 160, 128))
                ++watermark;
    EXPECT_GT(watermark, 500);
    // An empty text removes it again.
    tools->DocSetWatermarkText(QString());
    // The page is drawn again after the watermark text is emptied. With the same sampling, not a
    // single pixel of the watermark colour may remain.
    const QImage clean = renderPage(0);
    int left = 0;
    for (int y = 0; y < clean.height(); y += 2)
        for (int x = 0; x < clean.width(); x += 2)
            if (clean.pixel(x, y) == qRgb(128, 160, 128))
                ++left;
    EXPECT_EQ(left, 0);
}

TEST_F(RenderTest, PdfHasEveryPageWithHeaderAndEachPageItsNumber)
{
    corvalen::test::TestRunDir dir;
    fillPages(3);
    component->DocGetPageLayoutObject()->DocSetHeaderText(QStringLiteral("内科住院病历"), 1);
    footerWithPageNumber();
    // A page-number field in the body shows the number of the page it stands on.
    QTextCursor c(component->body());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("末页"));
    insertPageNumberField(c);
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    // TestRunDir gives the output directory. printToPdf must report success before the file is
    // inspected.
    ASSERT_TRUE(component->printToPdf(pdf));
    EXPECT_EQ(pdfPages(pdf), 3);
    const QString text = pdfText(pdf);
    // The header text appears once per page, three times in all, so the header is drawn on every
    // page, not only the first.
    EXPECT_EQ(text.count(QStringLiteral("内科住院病历")), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("第\\s*%1\\s*页").arg(page)))) << page;
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("末页\\s*3"))));
    EXPECT_TRUE(text.contains(QStringLiteral("第1段")));
}

TEST_F(RenderTest, PrintAndPreviewGoThroughTheRunnerWithThePagesOfTheView)
{
    corvalen::test::TestRunDir dir;
    fillPages(2);
    component->DocGetPageLayoutObject()->DocSetHeaderText(QStringLiteral("外科病历"), 1);
    const QString pdf = dir.file(QStringLiteral("printed.pdf"));
    int previewPages = -1;
    QStringList titles;
    // The runner stands in for running each dialog and returns its result. The print dialog's
    // printer is pointed at a PDF file and the dialog accepted, so DocPrint really prints. The
    // preview is rejected, but only after updatePreview() has made the widget lay out its pages,
    // so pageCount() is known.
    component->setDialogRunner([&](QDialog &dialog) {
        titles << dialog.windowTitle();
        if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        }
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(&dialog)) {
            auto *widget = preview->findChild<QPrintPreviewWidget *>();
            widget->updatePreview();
            previewPages = widget->pageCount();
        }
        return int(QDialog::Rejected);
    });
    component->DocPrintPreview();
    EXPECT_EQ(previewPages, 2);
    // The same two pages the view shows must reach the PDF, each carrying the header once.
    component->DocPrint();
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(pdfText(pdf).count(QStringLiteral("外科病历")), 2);
    // Print setup is rejected too. The title list shows that each of the three calls opened
    // exactly one dialog, in call order.
    component->DocPrintSetup();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("打印预览"), QStringLiteral("打印"), QStringLiteral("打印设置")}));
}

TEST_F(RenderTest, PreviewAndPrintAreNamedAfterTheShownRecord)
{
    corvalen::test::TestRunDir dir;
    const QString path = dir.file(QStringLiteral("张三123住院病历.ewd"));
    component->DocInsertText(QStringLiteral("主诉：发热。"));
    // Saving and opening the file makes it the shown record. Its base name, without ".ewd", is
    // what the dialogs are expected to use below.
    component->DocSaveFile(path);
    component->DocOpenFile(path);
    component->DocSetProgramName(QStringLiteral("我的程序"));
    component->DocSetPreviewText(QStringLiteral("我的预览文本 Text"));
    QStringList seen;
    QString setupButton;
    // For every dialog the runner records the window title and the printer's document name. For
    // the print-setup dialog it also reads the Ok button text. Every dialog is rejected, so
    // nothing is printed.
    component->setDialogRunner([&](QDialog &dialog) {
        QString docName;
        if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
            docName = print->printer()->docName();
            if (dialog.windowTitle() == QStringLiteral("打印设置")) {
                if (auto *box = dialog.findChild<QDialogButtonBox *>())
                    setupButton = box->button(QDialogButtonBox::Ok)->text();
            }
        }
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(&dialog))
            docName = preview->printer()->docName();
        seen << dialog.windowTitle() + QLatin1Char('|') + docName;
        return int(QDialog::Rejected);
    });
    component->DocPrintPreview();
    component->DocPrint();
    component->DocPrintSetup();
    // The preview window takes the record's name as its title, and all three printers carry it as
    // document name. The program name and preview text set just above appear in none of them.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("张三123住院病历|张三123住院病历"), QStringLiteral("打印|张三123住院病历"),
                                 QStringLiteral("打印设置|张三123住院病历")}));
    EXPECT_EQ(setupButton, QStringLiteral("确定"));
    // An emptied document area is no longer that record.
    component->document().clear();
    seen.clear();
    component->DocPrintPreview();
    EXPECT_EQ(seen, QStringList{QStringLiteral("打印预览|病历")});
}

TEST_F(RenderTest, DistributedAlignmentSpreadsTheLastLineJustifiedDoesNot)
{
    // code is passed as is to DocSetAlignment. filled says whether the single short line must then
    // stretch across the body width.
    struct Case {
        int code;
        bool filled;
    };
    for (const Case &k : {Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE(k.code);
        component->document().clear();
        // prepare() after clear makes the renderer lay out the emptied body before the new text
        // goes in.
        component->renderer().prepare();
        QTextCursor c(component->body());
        c.insertText(QStringLiteral("入院记录"));
        component->DocSetAlignment(k.code);
        renderPage(0); // drawing gives distributed lines their spacing
        const QTextLayout *layout = component->body()->begin().layout();
        ASSERT_GE(layout->lineCount(), 1);
        const QTextLine line = layout->lineAt(0);
        const double width = component->renderer().geometry().body.width();
        // Four characters take far less than half the body width. Only a spread line reaches
        // within 4 units of the full width.
        if (k.filled)
            EXPECT_GT(line.naturalTextWidth(), width - 4);
        else
            EXPECT_LT(line.naturalTextWidth(), width / 2);
        // Spreading must change only the spacing, never the text: no spaces or other characters
        // are added to the paragraph.
        EXPECT_EQ(component->body()->begin().text(), QStringLiteral("入院记录"));
    }
}

TEST_F(RenderTest, EveryDistributedParagraphOfASelectionIsSpread)
{
    QTextCursor c(component->body());
    c.insertText(QStringLiteral("入院记录\n现病史：咳嗽三天\n普通段落\n出院小结"));
    QTextCursor all(component->body());
    all.select(QTextCursor::Document);
    // The selection spans all four paragraphs and is handed to the view. DocSetAlignment acts on
    // the view's cursor, so every selected paragraph must get the alignment, not just the one
    // holding the caret.
    component->pageView()->setTextCursor(all);
    component->DocSetAlignment(4);
    renderPage(0);
    const double width = component->renderer().geometry().body.width();
    for (QTextBlock b = component->body()->begin(); b.isValid(); b = b.next()) {
        SCOPED_TRACE(b.text().toStdString());
        ASSERT_GE(b.layout()->lineCount(), 1);
        EXPECT_GT(b.layout()->lineAt(0).naturalTextWidth(), width - 4);
    }
}

TEST_F(RenderTest, DistributingALineIsNoEdit)
{
    QTextCursor c(component->body());
    c.insertText(QStringLiteral("出院小结"));
    component->DocSetAlignment(4);
    // The modified flag is cleared after the alignment change, so only what drawing does
    // afterwards can set it again.
    component->DocSetModified(false);
    renderPage(0);
    // Drawing must not mark the record modified, and must leave the body's undo and redo stacks as
    // they were.
    EXPECT_FALSE(component->isModified());
    EXPECT_FALSE(component->body()->isRedoAvailable());
}

TEST_F(RenderTest, ZoomScalesThePagesInTheView)
{
    PageView *view = component->pageView();
    EXPECT_EQ(component->DocGetZoom(), 100);
    const int width100 = view->pageRect(0).width();
    // At zoom 100 one paper point maps to dpi/72 pixels. For example, at 96 dpi the A4 width of
    // about 595 points gives about 794 pixels.
    EXPECT_NEAR(width100, 210 * PointsPerMm * view->logicalDpiX() / 72.0, 2);
    // The zooms are not in rising order, and each width is compared with the zoom-100 width, so no
    // step depends on the one before it.
    for (int zoom : {75, 150, 125}) {
        component->DocSetZoom(zoom);
        EXPECT_EQ(component->DocGetZoom(), zoom);
        EXPECT_NEAR(view->pageRect(0).width(), width100 * zoom / 100.0, 2) << zoom;
    }
    // 0 is below the allowed range and is raised to 10 rather than rejected.
    component->DocSetZoom(0);
    EXPECT_EQ(component->DocGetZoom(), 10); // the least zoom that still shows a page
}

TEST_F(RenderTest, ViewPaintsPagesOnGreyWithGaps)
{
    fillPages(2);
    component->show();
    // grab() renders the widget into a pixmap. offset moves viewport coordinates, in which
    // pageRect is given, into the component's coordinates.
    const QImage shot = component->grab().toImage();
    PageView *view = component->pageView();
    const QRect p0 = view->pageRect(0);
    const QPoint offset = view->viewport()->mapTo(component.get(), QPoint(0, 0));
    // grey outside the page, white paper inside its margins
    const QRgb desk = shot.pixel(offset + QPoint(2, 2));
    EXPECT_NE(desk, qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(offset + p0.topLeft() + QPoint(10, 10)), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(offset + QPoint(p0.left() - 8, p0.center().y())), desk);
}

// What the window shows after an edit or a scroll (its backing store, painted only where the view
// asked) is what a whole repaint draws: nothing stale above, beside or below the change.
TEST_F(RenderTest, EditsAndScrollingShowWhatAWholeRepaintDraws)
{
    // A steady caret: a blinking one turns on or off between the two pictures whenever the blink
    // falls between them (on a loaded machine often), and the pictures then differ by the caret
    // alone, which the blink repaints correctly a moment later.
    const int flashTime = QApplication::cursorFlashTime();
    // A flash time of 0 keeps the caret from blinking. The scope guard restores the old value
    // whether the test passes, fails or returns early.
    QApplication::setCursorFlashTime(0);
    const auto restoreFlash = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    component->show();
    PageView *view = component->pageView();
    view->setFocus();
    QWidget *port = view->viewport();
    // Reads the window's pixels on screen in the viewport's area, after pending paint events have
    // run. This is what the incremental repaints left behind, unlike grab(), which would paint
    // everything anew.
    auto shown = [&] {
        QApplication::processEvents(); // the view's own repaint, as at the next frame
        const QRect r(port->mapTo(port->window(), QPoint(0, 0)), port->size());
        return QGuiApplication::primaryScreen()->grabWindow(port->window()->winId(), r.x(), r.y(), r.width(), r.height()).toImage();
    };
    auto whole = [&] {
        // repaint() paints the whole viewport at once, so the picture that follows is the
        // reference a full redraw gives.
        port->repaint();
        return shown();
    };
    auto key = [&](Qt::Key k, const QString &text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
    };
    // Moves the caret and scrolls it into view, then lets that repaint settle. The picture taken
    // after the step then differs only by what the step itself changed.
    auto caretAt = [&](int position) {
        QTextCursor c(component->body());
        c.setPosition(position);
        view->setTextCursor(c);
        view->ensureCursorVisible();
        shown();
    };

    // A table whose right cell is centred: a new line in the left cell moves text above the caret.
    QTextCursor c(component->body());
    c.insertText(QStringLiteral("表前一段\n"));
    // The right cell is centred vertically. A new line in the left cell makes the row taller and
    // moves the right cell's text down, so the damage reaches above the caret's line.
    QTextTable *table = c.insertTable(1, 2);
    QTextTableCellFormat centred;
    centred.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    table->cellAt(0, 1).setFormat(centred);
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("居中的格"));
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("左格"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\n"));
    fillPages(3);
    // inCell is the end of the left cell. middle is the start of the middle block of the body,
    // found after the three pages are filled, so it lies mid-document.
    const int inCell = table->cellAt(0, 0).lastCursorPosition().position();
    const int middle = component->body()->findBlockByNumber(component->body()->blockCount() / 2).position();

    struct Step {
        const char *name;
        std::function<void()> act;
    };
    // Each step changes the view in a different way. The steps run in order on the same document,
    // so every step starts from what the earlier ones left.
    const Step steps[] = {
        {"keystroke at the start", [&] { caretAt(0); typeText(view, QStringLiteral("体")); }},
        {"Enter in the middle", [&] { caretAt(middle + 3); key(Qt::Key_Return, QStringLiteral("\r")); }},
        {"Backspace joining two paragraphs", [&] { caretAt(middle); key(Qt::Key_Backspace); }},
        {"Enter in a table cell", [&] { caretAt(inCell); key(Qt::Key_Return, QStringLiteral("\r")); key(Qt::Key_Return, QStringLiteral("\r")); }},
        {"paste of several lines", [&] {
             caretAt(middle);
             QGuiApplication::clipboard()->setText(QStringLiteral("粘贴一\n粘贴二\n粘贴三"));
             component->DocPaste();
         }},
        {"scrolling", [&] {
             for (int i = 0; i < 5; ++i) {
                 // Five scrolls of 37 pixels each. The picture after each one is taken, so each
                 // scroll is painted on its own before the next.
                 view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 37);
                 shown();
             }
         }},
        {"zooming while scrolled", [&] {
             component->DocSetZoom(150);
             shown();
             component->DocSetZoom(75);
         }},
    };
    // After each step the picture as shown must equal a full repaint, pixel for pixel. Any stale
    // area makes the images differ.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const QImage after = shown();
        EXPECT_EQ(after, whole());
    }

    // The shadow darkens the desk right of and below the page; the page inside its border is white.
    view->verticalScrollBar()->setValue(0);
    const QImage page = whole();
    const QRect p0 = view->pageRect(0);
    const QRgb desk = page.pixel(p0.left() - 8, p0.top() + 40);
    // 2 pixels right of the page edge must be darker than the desk, while 5 pixels right must be
    // the desk again, so the shadow is narrower than 5 pixels. The page's own right column is the
    // 0x60 grey border, and just inside it the paper is white.
    const QRgb shadow = page.pixel(p0.right() + 2, p0.top() + 40);
    EXPECT_LT(qGray(shadow), qGray(desk));
    EXPECT_EQ(page.pixel(p0.right() + 5, p0.top() + 40), desk);
    EXPECT_EQ(page.pixel(p0.right() - 1, p0.top() + 1), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(p0.right(), p0.top() + 40), qRgb(0x60, 0x60, 0x60));
}

TEST_F(RenderTest, RightToLeftParagraphsRunRightToLeftTypedOrOpened)
{
    PageView *view = component->pageView();
    component->show();
    view->setFocus();
    typeText(view, QStringLiteral("主诉：咳嗽。"));
    // Enter arrives as Qt::Key_Return with "\r" as text, as a keyboard gives it. The same event
    // object is sent again after the Adlam text.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &enter);
    // Adlam, right to left and beyond 16 bits: a key of its own, as an input method gives it.
    QKeyEvent adlam(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(U"\U0001E900\U0001E901"));
    QApplication::sendEvent(view, &adlam);
    QApplication::sendEvent(view, &enter);
    // Hebrew lies within 16 bits, so typing it character by character is enough.
    typeText(view, QStringLiteral("שלום עולם"));
    ASSERT_EQ(component->body()->blockCount(), 3);
    const double width = component->renderer().geometry().body.width();
    // blockBoundingRect forces the block to be laid out before its lines are read. A block runs
    // right to left when its direction says so and its first cursor position lies in the right
    // half of the body width.
    auto runsRightToLeft = [&](const QTextBlock &b) {
        component->body()->documentLayout()->blockBoundingRect(b); // laid out
        return b.textDirection() == Qt::RightToLeft && b.layout()->lineAt(0).cursorToX(0) > width / 2;
    };
    EXPECT_FALSE(runsRightToLeft(component->body()->firstBlock()));
    EXPECT_TRUE(runsRightToLeft(component->body()->firstBlock().next()));
    EXPECT_TRUE(runsRightToLeft(component->body()->lastBlock()));

    // A record that holds such a paragraph from the start.
    component->body()->setPlainText(QStringLiteral("مرحبا\n主诉：咳嗽。"));
    component->renderer().prepare();
    EXPECT_TRUE(runsRightToLeft(component->body()->firstBlock()));
    EXPECT_FALSE(runsRightToLeft(component->body()->lastBlock()));
}

TEST_F(RenderTest, HeaderAndFooterEditingTakeTheTyping)
{
    PageView *view = component->pageView();
    component->show();
    view->setFocus();
    typeText(view, QStringLiteral("正文"));
    // Once DocEditHeader is called, the same key events go into the header. DocEditFooter moves
    // them to the footer, and DocEndHeaderFooterEdit moves them back to the body.
    component->DocGetPageLayoutObject()->DocEditHeader();
    EXPECT_EQ(view->editArea(), PageView::Header);
    typeText(view, QStringLiteral("页眉"));
    component->DocGetPageLayoutObject()->DocEditFooter();
    EXPECT_EQ(view->editArea(), PageView::Footer);
    typeText(view, QStringLiteral("页脚"));
    component->DocGetPageLayoutObject()->DocEndHeaderFooterEdit();
    EXPECT_EQ(view->editArea(), PageView::Body);
    typeText(view, QStringLiteral("续"));
    // The body's caret is kept while the header and footer are edited, so "续" lands right after
    // "正文".
    EXPECT_EQ(component->body()->toPlainText(), QStringLiteral("正文续"));
    EXPECT_EQ(component->document().header()->toPlainText(), QStringLiteral("页眉"));
    EXPECT_EQ(component->document().footer()->toPlainText(), QStringLiteral("页脚"));
}

TEST_F(RenderTest, MouseClickPlacesTheCaretOnTheClickedPage)
{
    fillPages(2);
    component->show();
    PageView *view = component->pageView();
    const QRect p1 = view->pageRect(1);
    // Scrolls so that page 1's top stands 20 pixels below the viewport's top. The rect is read
    // again afterwards because scrolling moves it.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + p1.top() - 20);
    const QRect page = view->pageRect(1);
    // The click lands horizontally in the page middle and 5 pixels below the top of the body area.
    // The body top is in paper units, so it is multiplied by view->scale() to become pixels.
    const QPointF at(page.left() + page.width() / 2.0,
                     page.top() + component->renderer().geometry().body.top() * view->scale() + 5);
    // Press and release are sent to the viewport with their global positions, as a real click
    // arrives. The caret must then lie on page index 1, the page that was clicked.
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
    EXPECT_EQ(component->renderer().pageOfPosition(view->bodyCursor().position()), 1);
}

// Enter as in a word processor: the new paragraph carries the character format where Enter was
// pressed (and the paragraph's format), also after an empty line, a heading, a picture or a field,
// so what the doctor types next comes out in the record's face and size; each Enter is one undo step.
TEST_F(RenderTest, EnterKeepsTheFormatOfTheTextWhereItWasPressed)
{
    PageView *view = component->pageView();
    component->show();
    view->setFocus();
    QTextCharFormat text;
    text.setFontFamilies({QStringLiteral("宋体")});
    text.setFontPointSize(12);
    QTextCharFormat heading;
    heading.setFontFamilies({QStringLiteral("黑体")});
    heading.setFontPointSize(18);
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    paragraph.setAlignment(Qt::AlignJustify);
    QTextBlockFormat headingBlock;
    headingBlock.setHeadingLevel(1);
    headingBlock.setAlignment(Qt::AlignHCenter);

    struct Case {
        const char *name;
        // build formats and fills the emptied body. enters is how many Enters to press, expected
        // is the character format the typed "字" must have, and alignment is what the new paragraph
        // must keep.
        std::function<void(QTextCursor &)> build; // leaves the cursor where Enter is pressed
        int enters;
        QTextCharFormat expected;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {"end of a paragraph", [&](QTextCursor &c) { c.setBlockFormat(paragraph); c.insertText(QStringLiteral("现病史："), text); }, 1, text, Qt::AlignJustify},
        {"an empty line, twice", [&](QTextCursor &c) { c.setBlockFormat(paragraph); c.setBlockCharFormat(text); c.setCharFormat(text); }, 2, text, Qt::AlignJustify},
        {"end of a heading", [&](QTextCursor &c) { c.setBlockFormat(headingBlock); c.insertText(QStringLiteral("病程记录"), heading); }, 1, heading, Qt::AlignHCenter},
        {"after a page-number field", [&](QTextCursor &c) { c.setBlockFormat(paragraph); c.insertText(QStringLiteral("第"), text); insertPageNumberField(c); }, 1, text, Qt::AlignJustify},
        {"middle of a paragraph", [&](QTextCursor &c) { c.setBlockFormat(paragraph); c.insertText(QStringLiteral("主诉咳嗽"), text); c.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 2); }, 1, text, Qt::AlignJustify},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // DocClear empties the record, so each case starts from one empty paragraph.
        component->DocClear();
        QTextCursor c(component->body());
        k.build(c);
        // The undo stacks are cleared after building, so the undo steps counted below are only the
        // Enters and the typing.
        component->body()->clearUndoRedoStacks();
        view->setTextCursor(c);
        const int blocks = component->body()->blockCount();
        // pressedIn is the paragraph the cursor stands in when Enter is pressed. After k.enters
        // Enters, the typed text must sit that many paragraphs further down.
        const int pressedIn = c.blockNumber();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        for (int i = 0; i < k.enters; ++i)
            QApplication::sendEvent(view, &enter);
        EXPECT_EQ(component->body()->blockCount(), blocks + k.enters);
        typeText(view, QStringLiteral("字"));
        const QTextCursor after = view->bodyCursor();
        const QTextBlock typed = after.block();
        EXPECT_EQ(typed.blockNumber(), pressedIn + k.enters);
        QTextCursor probe(after);
        // charFormat() gives the format of the character before the cursor. Stepping one character
        // past the block start therefore reads the format of the typed "字".
        probe.movePosition(QTextCursor::StartOfBlock);
        probe.movePosition(QTextCursor::NextCharacter);
        const QTextCharFormat got = probe.charFormat();
        EXPECT_EQ(got.fontFamilies(), k.expected.fontFamilies());
        EXPECT_EQ(got.fontPointSize(), k.expected.fontPointSize());
        // After the page-number case, the new text must be plain text, not another field carrying
        // the field's object type.
        EXPECT_EQ(got.objectType(), QTextFormat::NoObject);
        EXPECT_EQ(typed.blockFormat().alignment() & Qt::AlignHorizontal_Mask, k.alignment);
        // The new paragraph keeps the heading's centring but drops its heading level.
        EXPECT_FALSE(typed.blockFormat().hasProperty(QTextFormat::HeadingLevel)) << "the new paragraph is no heading";
        if (k.alignment == Qt::AlignJustify) {
            EXPECT_EQ(typed.blockFormat().lineHeight(), 150);
        }
        // Typing and each Enter are undone step by step, back to the record as it was.
        component->DocUndo();
        for (int i = 0; i < k.enters; ++i)
            component->DocUndo();
        EXPECT_EQ(component->body()->blockCount(), blocks);
    }
}

// Page 100 of a long progress note: its number stands whole between "第" and "页" (room for every
// digit the record's last page has) and in the footer's own face, after the record was saved and
// opened again, as a doctor prints it.
TEST_F(RenderTest, PageHundredsFooterShowsItsNumberWholeInTheFootersFace)
{
    corvalen::test::TestRunDir dir;
    EwdDocument &doc = component->document();
    // The marker stands in the centred 宋体 10.5 pt span. find() returns the marker selected, so
    // removing it leaves the cursor where the field is to go.
    doc.footer()->setHtml(QStringLiteral("<p align=\"center\"><span style=\"font-family:'宋体'; font-size:10.5pt\">第 [[页码]] 页</span></p>"));
    QTextCursor marker = doc.footer()->find(QStringLiteral("[[页码]]"));
    ASSERT_FALSE(marker.isNull());
    marker.removeSelectedText();
    insertPageNumberField(marker);
    // 101 pages make page 100 exist with a last page numbered 101. The record is then written to
    // bytes and read back into the same document, and prepare() paginates the reloaded body.
    fillPages(101);
    const QByteArray saved = ewdData(doc);
    ASSERT_TRUE(loadEwdData(saved, doc).ok);
    component->renderer().prepare();
    ASSERT_GE(component->renderer().pageCount(), 101);

    // The field holds as much room as "100" takes in its face, so nothing runs into the text beside it.
    QTextBlock line = doc.footer()->firstBlock();
    int at = -1;
    // Walks the footer's first paragraph fragment by fragment. at becomes the field's offset
    // within the paragraph; -1 means no field was found.
    for (auto it = line.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().objectType() == PageNumberObjectType)
            at = it.fragment().position() - line.position();
    }
    ASSERT_GE(at, 0);
    doc.footer()->documentLayout()->blockBoundingRect(line); // laid out
    const QTextLine laid = line.layout()->lineForTextPosition(at);
    // room is the horizontal distance the field's single character takes in the laid-out line.
    const double room = laid.cursorToX(at + 1) - laid.cursorToX(at);
    QTextCursor inField(doc.footer());
    // The cursor stands just after the field, so charFormat() gives the field's own format. It is
    // resolved against the footer's default font and measured on the layout's paint device, the
    // same resolution the layout uses.
    inField.setPosition(line.position() + at + 1);
    const QFontMetricsF face(inField.charFormat().font().resolve(doc.footer()->defaultFont()),
                             doc.footer()->documentLayout()->paintDevice());
    EXPECT_GE(room, face.horizontalAdvance(QStringLiteral("100")));

    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    ASSERT_TRUE(component->printToPdf(pdf));
    // The words of page 100 with their boxes, as pdftotext reads them.
    QProcess words;
    // -f and -l restrict the output to page 100. -bbox writes each word with its box, which the
    // regular expression reads as left, top, right, bottom and text.
    words.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("100"), QStringLiteral("-l"), QStringLiteral("100"),
                                              QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(words.waitForFinished(60000));
    const QString xml = QString::fromUtf8(words.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    struct Box {
        double left, right, bottom;
    };
    QHash<QString, Box> footer;
    double lowest = 0;
    // The first pass finds the lowest word bottom on the page. The second keeps the words whose
    // bottom lies within 3 units of it: the footer line.
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        lowest = qMax(lowest, m.captured(4).toDouble());
    }
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(4).toDouble() > lowest - 3) // the footer's line, the lowest on the page
            footer.insert(m.captured(5), {m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    ASSERT_TRUE(footer.contains(QStringLiteral("100"))) << xml.toStdString();
    ASSERT_TRUE(footer.contains(QStringLiteral("第")));
    ASSERT_TRUE(footer.contains(QStringLiteral("页")));
    // Boxes must not overlap: "第" ends before "100" begins, and "100" ends before "页" begins.
    EXPECT_LE(footer.value(QStringLiteral("第")).right, footer.value(QStringLiteral("100")).left);
    EXPECT_LE(footer.value(QStringLiteral("100")).right, footer.value(QStringLiteral("页")).left);

    // Drawn in the footer's face: page 100 uses the fonts it uses when the footer holds "100" as
    // plain text in the field's own format.
    auto fontsOf = [](const QString &file) {
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {QStringLiteral("-f"), QStringLiteral("100"), QStringLiteral("-l"), QStringLiteral("100"), file});
        fonts.waitForFinished(60000);
        QStringList names;
        const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'));
        // pdffonts prints two heading lines before the font table, hence the start at 2. The name
        // is the first column with any part before '+' cut off. Names are kept once each and
        // sorted, so the two files compare regardless of order.
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QString name = lines.at(i).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1);
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
        names.sort();
        return names;
    };
    QTextCursor field(doc.footer());
    // Moves forward until the character before the cursor is the field. The cursor then stands
    // right after it.
    while (!field.atEnd() && field.charFormat().objectType() != PageNumberObjectType) {
        field.movePosition(QTextCursor::NextCharacter);
        if (field.charFormat().objectType() == PageNumberObjectType)
            break;
    }
    ASSERT_EQ(field.charFormat().objectType(), PageNumberObjectType);
    // The field's own format without its object type. The text "100" inserted with it is drawn
    // like the field but is plain text.
    QTextCharFormat plain = field.charFormat();
    plain.clearProperty(QTextFormat::ObjectType);
    // Selects the field character so that insertText replaces it with "100".
    field.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    field.insertText(QStringLiteral("100"), plain);
    const QString reference = dir.file(QStringLiteral("plain.pdf"));
    ASSERT_TRUE(component->printToPdf(reference));
    EXPECT_EQ(fontsOf(pdf), fontsOf(reference));
    // Without this check, two empty font lists would also compare equal.
    EXPECT_FALSE(fontsOf(pdf).isEmpty());
}

} // namespace
