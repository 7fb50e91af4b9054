// Pages as the doctor sees and prints them: pagination, header, footer, page numbers, watermark,
// distributed lines, zoom and header / footer editing, drawn through the one page routine.
#include "documentcomponent.h"
#include "ewddocument.h"
#include "fonts.h"
#include "pagerenderer.h"
#include "pageview.h"
#include "scriptedprompter.h"
#include "testrundir.h"

#include <QApplication>
#include <QTextTable>
#include <QScreen>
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

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallFontSubstitutions(); }
    void SetUp() override
    {
        component = std::make_unique<DocumentComponent>(&prompter);
        component->resize(900, 700);
    }
    /** Fills the body with numbered paragraphs until it covers the given number of pages. */
    void fillPages(int pages)
    {
        QTextCursor c(component->body());
        int n = 0;
        while (component->renderer().pageCount() < pages) {
            for (int i = 0; i < 20; ++i)
                c.insertText(QStringLiteral("第%1段：患者主诉反复咳嗽、咳痰三年，加重一周。\n").arg(++n));
        }
    }
    QImage renderPage(int page, double scale = 1.0)
    {
        const QSizeF paper = component->renderer().geometry().paper * scale;
        QImage image(paper.toSize(), QImage::Format_ARGB32);
        image.fill(Qt::gray);
        QPainter p(&image);
        p.scale(scale, scale);
        component->renderer().renderPage(p, page);
        return image;
    }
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
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static int pdfPages(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(30000);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    void typeText(QWidget *target, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
        }
    }
    /** A page-number field in the footer between two texts: "第" field "页". */
    void footerWithPageNumber()
    {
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
    fillPages(3);
    PageRenderer &r = component->renderer();
    EXPECT_EQ(r.pageCount(), 3);
    const PageGeometry g = r.geometry();
    EXPECT_NEAR(g.paper.width(), 210 * PointsPerMm, 0.5);
    EXPECT_NEAR(g.paper.height(), 297 * PointsPerMm, 0.5);
    EXPECT_NEAR(component->body()->pageSize().height(), g.body.height(), 0.01);
    EXPECT_EQ(r.pageOfPosition(0), 0);
    EXPECT_EQ(r.pageOfPosition(component->body()->characterCount() - 1), 2);
    // No line straddles a page break.
    const double h = g.body.height();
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
    tools->DocSetWatermarkFont(FontRecord{false, 120, QStringLiteral("楷体_GB2312")});
    tools->DocSetWatermarkColour(8429696);
    tools->DocSetWatermarkText(QStringLiteral("病历取消"));

    const PageRenderer &r = component->renderer();
    const QImage page0 = renderPage(0);
    const QImage page1 = renderPage(1);
    const QRect header = r.headerRect().toAlignedRect();
    const QRect footer = r.footerRect().toAlignedRect();
    EXPECT_GT(inkPixels(page0, header), 50);
    EXPECT_GT(inkPixels(page0, footer), 20);
    // The same header on both pages; the footers differ only by their page numbers.
    EXPECT_EQ(page0.copy(header), page1.copy(header));
    EXPECT_NE(page0.copy(footer), page1.copy(footer));
    // The watermark's colour (red 128, green 160, blue 128) covers a good part of the page.
    int watermark = 0;
    for (int y = 0; y < page0.height(); y += 2)
        for (int x = 0; x < page0.width(); x += 2)
            if (page0.pixel(x, y) == qRgb(128, 160, 128))
                ++watermark;
    EXPECT_GT(watermark, 500);
    // An empty text removes it again.
    tools->DocSetWatermarkText(QString());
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
    ASSERT_TRUE(component->printToPdf(pdf));
    EXPECT_EQ(pdfPages(pdf), 3);
    const QString text = pdfText(pdf);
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
    component->DocPrint();
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(pdfText(pdf).count(QStringLiteral("外科病历")), 2);
    component->DocPrintSetup();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("打印预览"), QStringLiteral("打印"), QStringLiteral("打印设置")}));
}

TEST_F(RenderTest, PreviewAndPrintAreNamedAfterTheShownRecord)
{
    corvalen::test::TestRunDir dir;
    const QString path = dir.file(QStringLiteral("张三123住院病历.ewd"));
    component->DocInsertText(QStringLiteral("主诉：发热。"));
    component->DocSaveFile(path);
    component->DocOpenFile(path);
    component->DocSetProgramName(QStringLiteral("我的程序"));
    component->DocSetPreviewText(QStringLiteral("我的预览文本 Text"));
    QStringList seen;
    QString setupButton;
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
    struct Case {
        int code;
        bool filled;
    };
    for (const Case &k : {Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE(k.code);
        component->document().clear();
        component->renderer().prepare();
        QTextCursor c(component->body());
        c.insertText(QStringLiteral("入院记录"));
        component->DocSetAlignment(k.code);
        renderPage(0); // drawing gives distributed lines their spacing
        const QTextLayout *layout = component->body()->begin().layout();
        ASSERT_GE(layout->lineCount(), 1);
        const QTextLine line = layout->lineAt(0);
        const double width = component->renderer().geometry().body.width();
        if (k.filled)
            EXPECT_GT(line.naturalTextWidth(), width - 4);
        else
            EXPECT_LT(line.naturalTextWidth(), width / 2);
        EXPECT_EQ(component->body()->begin().text(), QStringLiteral("入院记录"));
    }
}

TEST_F(RenderTest, EveryDistributedParagraphOfASelectionIsSpread)
{
    QTextCursor c(component->body());
    c.insertText(QStringLiteral("入院记录\n现病史：咳嗽三天\n普通段落\n出院小结"));
    QTextCursor all(component->body());
    all.select(QTextCursor::Document);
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
    component->DocSetModified(false);
    renderPage(0);
    EXPECT_FALSE(component->isModified());
    EXPECT_FALSE(component->body()->isRedoAvailable());
}

TEST_F(RenderTest, ZoomScalesThePagesInTheView)
{
    PageView *view = component->pageView();
    EXPECT_EQ(component->DocGetZoom(), 100);
    const int width100 = view->pageRect(0).width();
    EXPECT_NEAR(width100, 210 * PointsPerMm * view->logicalDpiX() / 72.0, 2);
    for (int zoom : {75, 150, 125}) {
        component->DocSetZoom(zoom);
        EXPECT_EQ(component->DocGetZoom(), zoom);
        EXPECT_NEAR(view->pageRect(0).width(), width100 * zoom / 100.0, 2) << zoom;
    }
    component->DocSetZoom(0);
    EXPECT_EQ(component->DocGetZoom(), 10); // the least zoom that still shows a page
}

TEST_F(RenderTest, ViewPaintsPagesOnGreyWithGaps)
{
    fillPages(2);
    component->show();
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
    component->show();
    PageView *view = component->pageView();
    view->setFocus();
    QWidget *port = view->viewport();
    auto shown = [&] {
        QApplication::processEvents(); // the view's own repaint, as at the next frame
        const QRect r(port->mapTo(port->window(), QPoint(0, 0)), port->size());
        return QGuiApplication::primaryScreen()->grabWindow(port->window()->winId(), r.x(), r.y(), r.width(), r.height()).toImage();
    };
    auto whole = [&] {
        port->repaint();
        return shown();
    };
    auto key = [&](Qt::Key k, const QString &text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
    };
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
    QTextTable *table = c.insertTable(1, 2);
    QTextTableCellFormat centred;
    centred.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    table->cellAt(0, 1).setFormat(centred);
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("居中的格"));
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("左格"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\n"));
    fillPages(3);
    const int inCell = table->cellAt(0, 0).lastCursorPosition().position();
    const int middle = component->body()->findBlockByNumber(component->body()->blockCount() / 2).position();

    struct Step {
        const char *name;
        std::function<void()> act;
    };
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
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &enter);
    // Adlam, right to left and beyond 16 bits: a key of its own, as an input method gives it.
    QKeyEvent adlam(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(U"\U0001E900\U0001E901"));
    QApplication::sendEvent(view, &adlam);
    QApplication::sendEvent(view, &enter);
    typeText(view, QStringLiteral("שלום עולם"));
    ASSERT_EQ(component->body()->blockCount(), 3);
    const double width = component->renderer().geometry().body.width();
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
    component->DocGetPageLayoutObject()->DocEditHeader();
    EXPECT_EQ(view->editArea(), PageView::Header);
    typeText(view, QStringLiteral("页眉"));
    component->DocGetPageLayoutObject()->DocEditFooter();
    EXPECT_EQ(view->editArea(), PageView::Footer);
    typeText(view, QStringLiteral("页脚"));
    component->DocGetPageLayoutObject()->DocEndHeaderFooterEdit();
    EXPECT_EQ(view->editArea(), PageView::Body);
    typeText(view, QStringLiteral("续"));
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
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + p1.top() - 20);
    const QRect page = view->pageRect(1);
    const QPointF at(page.left() + page.width() / 2.0,
                     page.top() + component->renderer().geometry().body.top() * view->scale() + 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
    EXPECT_EQ(component->renderer().pageOfPosition(view->bodyCursor().position()), 1);
}

} // namespace
