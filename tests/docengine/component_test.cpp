// The document component's commands: every edit refused while not editable, format commands that
// one undo reverts, insertions, dialogs through the scripted runner, files through the prompter.
#include "documentcomponent.h"
#include "documentdialogs.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "fonts.h"
#include "pagerenderer.h"
#include "pageview.h"
#include "scriptedprompter.h"
#include "testrundir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QRadioButton>
#include <QClipboard>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <csignal>

using namespace corvalen::doc;
using corvalen::FontRecord;
using corvalen::Prompter;

namespace {

// Each test gets a fresh 800 by 600 DocumentComponent whose dialogs are never shown. The runner
// counts every dialog in dialogsRun and returns whatever script returns, or Rejected when no
// script is set, so a test without a script cancels every dialog. File and message prompts go to
// the scripted prompter: tests queue its file answers and read back its calls and messages.
class ComponentTest : public ::testing::Test {
protected:
    // Font substitutions are installed once for the whole suite, before any component lays out
    // text.
    static void SetUpTestSuite() { InstallFontSubstitutions(); }
    void SetUp() override
    {
        component = std::make_unique<DocumentComponent>(&prompter);
        component->resize(800, 600);
        component->setDialogRunner([this](QDialog &dialog) {
            ++dialogsRun;
            return script ? script(dialog) : int(QDialog::Rejected);
        });
    }
    /** Three paragraphs; the second is selected. */
    void threeParagraphs()
    {
        // One insertText call makes all three paragraphs, because each newline becomes a block
        // break. The whole second block, 现病史：患者三天前受凉。, is then selected, and the format tests
        // probe that block.
        QTextCursor c(component->body());
        c.insertText(QStringLiteral("主诉：咳嗽三天。\n现病史：患者三天前受凉。\n既往史：体健。"));
        selectBlock(1);
    }
    void selectBlock(int n)
    {
        // Selects block n from its start to its end, without the paragraph separator, and makes
        // that selection the view's cursor, so commands act on exactly that paragraph.
        QTextBlock b = component->body()->findBlockByNumber(n);
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        component->pageView()->setTextCursor(c);
    }
    // The whole body as HTML. Comparing it before and after a command catches any change in text
    // or format.
    QString html() const { return component->body()->toHtml(); }

    corvalen::test::ScriptedPrompter prompter;
    std::unique_ptr<DocumentComponent> component;
    // The dialog behaviour for each test. It receives each dialog before it would be shown and
    // returns the result code the command sees.
    std::function<int(QDialog &)> script;
    int dialogsRun = 0;
};

// ---------------------------------------------------------------------------------------------
// editable 0

struct Snapshot {
    // Holds everything an edit could change: body, header and footer as HTML, pen strokes,
    // watermark, page set-up and embedded picture names. The defaulted == compares all of them.
    QString body, header, footer;
    QList<PenStroke> strokes;
    Watermark watermark;
    PageSetup setup;
    QStringList pictures;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(DocumentComponent &c)
{
    EwdDocument &d = c.document();
    return {d.body()->toHtml(), d.header()->toHtml(), d.footer()->toHtml(), d.strokes(), d.watermark(),
            d.pageSetup(), d.pictureNames()};
}

struct RefusedEdit {
    const char *name;
    std::function<void(ComponentTest &, DocumentComponent &)> act;
};

// Delivers a single key press straight to the widget through sendEvent, with no matching release.
void sendKey(QWidget *w, int key, const QString &text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

class NotEditableTest : public ComponentTest, public ::testing::WithParamInterface<RefusedEdit> {};

TEST_P(NotEditableTest, ChangesNothing)
{
    // The body gets text, a named table, a bookmark, an insertion made through the component and a
    // whole-document selection. A picture file is queued for the prompter. This gives every
    // command in the list something it could change: text to cut, a step to undo, a cell, a
    // bookmark, a file to insert.
    corvalen::test::TestRunDir dir;
    QImage png(20, 10, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(dir.file(QStringLiteral("a.png"))));
    // One file answer is queued for the picture command. If the not-editable component asked for a
    // file and inserted it, the picture names in the snapshot would differ.
    prompter.fileAnswers.push_back({true, dir.file(QStringLiteral("a.png")), 0});

    QTextCursor c(component->body());
    c.insertText(QStringLiteral("甲乙丙"));
    QTextTable *t = c.insertTable(2, 2);
    component->document().setTableName(t, QStringLiteral("表1"));
    component->document().setBookmark(QStringLiteral("书签"), 0, 1);
    // Made through the component, so that DocUndo and ctrl+z have an insertion they could take
    // back.
    component->DocInsertText(QStringLiteral("待撤销"));
    QTextCursor all(component->body());
    all.select(QTextCursor::Document);
    component->pageView()->setTextCursor(all);
    // every dialog would be accepted, with something chosen
    script = [](QDialog &d) {
        if (auto *s = qobject_cast<SymbolDialog *>(&d))
            s->choose(QStringLiteral("℃"));
        if (auto *f = qobject_cast<FindReplaceDialog *>(&d)) {
            f->findEdit()->setText(QStringLiteral("甲"));
            f->replaceEdit()->setText(QStringLiteral("丁"));
            f->replaceAll();
        }
        return int(QDialog::Accepted);
    };

    // Editability is switched off before the snapshot is taken, so the snapshot is exactly what
    // every refused edit must leave behind.
    component->setEditable(0);
    const Snapshot before = snapshot(*component);
    // The component is shown and the view focused, so key, input-method, mouse and drop events
    // reach the view as they would for a user.
    component->show();
    component->pageView()->setFocus();
    GetParam().act(*this, *component);
    EXPECT_EQ(snapshot(*component), before) << GetParam().name;
}

// One entry for each way of changing the document: keys, input method, clipboard, drag and drop,
// the pen, and every Doc command that edits text, format, tables, bookmarks, header, footer, page
// set-up or watermark. Each lambda makes a single edit, and the test compares the whole snapshot
// afterwards.
const RefusedEdit refusedEdits[] = {
    {"typing", [](ComponentTest &, DocumentComponent &c) { sendKey(c.pageView(), Qt::Key_X, QStringLiteral("x")); }},
    {"backspace", [](ComponentTest &, DocumentComponent &c) { sendKey(c.pageView(), Qt::Key_Backspace); }},
    {"enter", [](ComponentTest &, DocumentComponent &c) { sendKey(c.pageView(), Qt::Key_Return, QStringLiteral("\r")); }},
    {"ctrl+v", [](ComponentTest &, DocumentComponent &c) {
         QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
         sendKey(c.pageView(), Qt::Key_V, {}, Qt::ControlModifier);
     }},
    {"input method", [](ComponentTest &, DocumentComponent &c) {
         QInputMethodEvent commit;
         commit.setCommitString(QStringLiteral("咳嗽"));
         QApplication::sendEvent(c.pageView(), &commit);
     }},
    {"ctrl+x", [](ComponentTest &, DocumentComponent &c) { sendKey(c.pageView(), Qt::Key_X, {}, Qt::ControlModifier); }},
    {"ctrl+z", [](ComponentTest &, DocumentComponent &c) { sendKey(c.pageView(), Qt::Key_Z, {}, Qt::ControlModifier); }},
    {"drop", [](ComponentTest &, DocumentComponent &c) {
         QMimeData data;
         data.setText(QStringLiteral("拖入"));
         // The drag-enter a real drag sends comes before the drop, and both go to the viewport at
         // the centre of the first page.
         const QPointF at = c.pageView()->pageRect(0).center();
         QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(c.pageView()->viewport(), &enter);
         QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(c.pageView()->viewport(), &drop);
     }},
    {"pen stroke", [](ComponentTest &, DocumentComponent &c) {
         // Pen mode is turned on and a full press, move and release drag is made. On an editable
         // page this would add a stroke.
         c.DocGetToolsObject()->DocRunTool(ToolsObject::Pen);
         QWidget *vp = c.pageView()->viewport();
         const QPointF a = c.pageView()->pageRect(0).center(), b = a + QPointF(40, 30);
         QMouseEvent press(QEvent::MouseButtonPress, a, vp->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         QMouseEvent move(QEvent::MouseMove, b, vp->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
         QMouseEvent release(QEvent::MouseButtonRelease, b, vp->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(vp, &press);
         QApplication::sendEvent(vp, &move);
         QApplication::sendEvent(vp, &release);
     }},
    {"DocPaste", [](ComponentTest &, DocumentComponent &c) {
         QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
         c.DocPaste();
     }},
    {"DocCut", [](ComponentTest &, DocumentComponent &c) { c.DocCut(); }},
    {"DocUndo", [](ComponentTest &, DocumentComponent &c) { c.DocUndo(); }},
    {"DocRedo", [](ComponentTest &, DocumentComponent &c) { c.DocRedo(); }},
    {"DocInsertText", [](ComponentTest &, DocumentComponent &c) { c.DocInsertText(QStringLiteral("字")); }},
    {"DocReplaceText", [](ComponentTest &, DocumentComponent &c) { c.DocReplaceText(QStringLiteral("甲"), QStringLiteral("丁")); }},
    {"DocFindReplaceDialog", [](ComponentTest &, DocumentComponent &c) { c.DocFindReplaceDialog(); }},
    {"DocFontDialog", [](ComponentTest &, DocumentComponent &c) { c.DocFontDialog(); }},
    {"DocParagraphDialog", [](ComponentTest &, DocumentComponent &c) { c.DocParagraphDialog(); }},
    {"DocSetAlignment", [](ComponentTest &, DocumentComponent &c) { c.DocSetAlignment(1); }},
    {"DocSetCharPosition", [](ComponentTest &, DocumentComponent &c) { c.DocSetCharPosition(1); }},
    {"DocSetFont", [](ComponentTest &, DocumentComponent &c) { c.DocSetFont(FontRecord{true, 12, QStringLiteral("仿宋")}); }},
    {"DocInsertPageNumber", [](ComponentTest &, DocumentComponent &c) { c.DocInsertPageNumber(); }},
    {"DocInsertDate", [](ComponentTest &, DocumentComponent &c) { c.DocInsertDate(); }},
    {"DocInsertSymbol", [](ComponentTest &, DocumentComponent &c) { c.DocInsertSymbol(); }},
    {"DocRunTool picture", [](ComponentTest &, DocumentComponent &c) { c.DocGetToolsObject()->DocRunTool(11); }},
    {"DocRunTool table", [](ComponentTest &, DocumentComponent &c) { c.DocGetToolsObject()->DocRunTool(21); }},
    {"DocSetHeaderText", [](ComponentTest &, DocumentComponent &c) { c.DocGetPageLayoutObject()->DocSetHeaderText(QStringLiteral("页眉"), 1); }},
    {"DocSetFooterText", [](ComponentTest &, DocumentComponent &c) { c.DocGetPageLayoutObject()->DocSetFooterText(QStringLiteral("页脚"), 1); }},
    {"DocPageSetupDialog", [](ComponentTest &, DocumentComponent &c) { c.DocGetPageLayoutObject()->DocPageSetupDialog(); }},
    {"DocEditHeader typing", [](ComponentTest &, DocumentComponent &c) {
         // Switches to header editing before typing, so the refusal covers the header as well as
         // the body.
         c.DocGetPageLayoutObject()->DocEditHeader();
         sendKey(c.pageView(), Qt::Key_A, QStringLiteral("a"));
     }},
    {"DocSetTableCellText", [](ComponentTest &, DocumentComponent &c) { c.DocGetDocumentObject()->DocSetTableCellText(QStringLiteral("表1"), 1, 1, QStringLiteral("值")); }},
    {"DocSetBookmarkText", [](ComponentTest &, DocumentComponent &c) { c.DocGetDocumentObject()->DocSetBookmarkText(QStringLiteral("书签"), QStringLiteral("值")); }},
    {"DocDrawTableLines", [](ComponentTest &, DocumentComponent &c) { c.DocGetDocumentObject()->DocDrawTableLines(); }},
    {"DocEraseTableLines", [](ComponentTest &, DocumentComponent &c) { c.DocGetDocumentObject()->DocEraseTableLines(); }},
    {"DocMergeCells", [](ComponentTest &, DocumentComponent &c) { c.DocGetDocumentObject()->DocMergeCells(); }},
    {"watermark", [](ComponentTest &, DocumentComponent &c) {
         // Four watermark setters are called in a row. Any one of them taking effect would change
         // the snapshot's watermark.
         c.DocGetToolsObject()->DocSetWatermarkFont(FontRecord{false, 120, QStringLiteral("楷体_GB2312")});
         c.DocGetToolsObject()->DocSetWatermarkColour(8429696);
         c.DocGetToolsObject()->DocSetWatermarkOption(true);
         c.DocGetToolsObject()->DocSetWatermarkText(QStringLiteral("病历取消"));
     }},
};

// gtest accepts only letters, digits and underscores in test names, so every other byte of a case
// name becomes '_'. For example, 'ctrl+v' becomes 'ctrl_v'.
INSTANTIATE_TEST_SUITE_P(EveryKindOfEdit, NotEditableTest, ::testing::ValuesIn(refusedEdits),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST_F(ComponentTest, NotEditableStillSelectsCopiesAndPrints)
{
    corvalen::test::TestRunDir dir;
    threeParagraphs();
    component->setEditable(0);
    EXPECT_EQ(component->editable(), 0);
    component->DocCopy();
    // Only the second paragraph reaches the clipboard, because threeParagraphs selected it without
    // its paragraph separator.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("现病史：患者三天前受凉。"));
    EXPECT_TRUE(component->printToPdf(dir.file(QStringLiteral("x.pdf"))));
    // Setting editable back to 1 makes insertion work again, so the earlier refusals came from the
    // flag alone.
    component->setEditable(1);
    component->DocInsertText(QStringLiteral("改"));
    EXPECT_TRUE(component->body()->toPlainText().contains(QStringLiteral("改")));
}

// ---------------------------------------------------------------------------------------------
// format commands: act, check, one undo, compare

struct FormatCase {
    // The case's name, the command to run, and a check run once on the changed paragraph and once
    // on the paragraph before it.
    const char *name;
    std::function<void(DocumentComponent &)> act;
    std::function<bool(const QTextCursor &selection)> applied;
};

class FormatCommandTest : public ComponentTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatCommandTest, AppliesToSelectionAndOneUndoRevertsIt)
{
    threeParagraphs();
    const QString original = html();
    GetParam().act(*component);
    QTextCursor probe(component->body()->findBlockByNumber(1));
    // With the anchor at the block start and the position one character on, charFormat reports
    // that first character's format and blockFormat reports the second block's format.
    probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    EXPECT_TRUE(GetParam().applied(probe)) << GetParam().name;
    EXPECT_NE(html(), original);
    // neighbours untouched
    QTextCursor first(component->body()->findBlockByNumber(0));
    first.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    EXPECT_FALSE(GetParam().applied(first));
    component->DocUndo();
    EXPECT_EQ(html(), original);
    component->DocRedo();
    EXPECT_NE(html(), original);
}

// Alignments 1 to 4 are centre, right, justify and distributed. Distributed is justify plus
// DistributedAlignmentProperty, so the justify case also checks that the property is off.
// Character positions 1 and 2 are superscript and subscript.
const FormatCase formatCases[] = {
    {"centre", [](DocumentComponent &c) { c.DocSetAlignment(1); },
     [](const QTextCursor &s) { return s.blockFormat().alignment() == Qt::AlignHCenter; }},
    {"right", [](DocumentComponent &c) { c.DocSetAlignment(2); },
     [](const QTextCursor &s) { return s.blockFormat().alignment() == Qt::AlignRight; }},
    {"justify", [](DocumentComponent &c) { c.DocSetAlignment(3); },
     [](const QTextCursor &s) {
         return s.blockFormat().alignment() == Qt::AlignJustify
             && !s.blockFormat().boolProperty(DistributedAlignmentProperty);
     }},
    {"distributed", [](DocumentComponent &c) { c.DocSetAlignment(4); },
     [](const QTextCursor &s) {
         return s.blockFormat().alignment() == Qt::AlignJustify
             && s.blockFormat().boolProperty(DistributedAlignmentProperty);
     }},
    {"superscript", [](DocumentComponent &c) { c.DocSetCharPosition(1); },
     [](const QTextCursor &s) { return s.charFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
    {"subscript", [](DocumentComponent &c) { c.DocSetCharPosition(2); },
     [](const QTextCursor &s) { return s.charFormat().verticalAlignment() == QTextCharFormat::AlignSubScript; }},
    {"font record", [](DocumentComponent &c) { c.DocSetFont(FontRecord{true, 12, QStringLiteral("仿宋_GB2312")}); },
     [](const QTextCursor &s) {
         // FontRecord{true, 12, face} must come out bold, 12 points and with exactly that one
         // family.
         const QTextCharFormat f = s.charFormat();
         return f.fontWeight() == QFont::Bold && f.fontPointSize() == 12
             && f.fontFamilies().toStringList() == QStringList{QStringLiteral("仿宋_GB2312")};
     }},
    {"font dialog", [](DocumentComponent &c) {
         // These cases install their own dialog runner in place of the fixture's, so script is not
         // used here.
         c.setDialogRunner([](QDialog &d) {
             auto &f = dynamic_cast<FontDialog &>(d);
             f.setFace(QStringLiteral("黑体"));
             f.setSizePt(16);
             f.setItalic(true);
             f.setUnderline(true);
             f.setColour(Qt::red);
             return int(QDialog::Accepted);
         });
         c.DocFontDialog();
     },
     [](const QTextCursor &s) {
         const QTextCharFormat f = s.charFormat();
         return f.fontFamilies().toStringList() == QStringList{QStringLiteral("黑体")} && f.fontPointSize() == 16
             && f.fontItalic() && f.fontUnderline() && f.foreground().color() == QColor(Qt::red);
     }},
    {"paragraph dialog", [](DocumentComponent &c) {
         c.setDialogRunner([](QDialog &d) {
             auto &p = dynamic_cast<ParagraphDialog &>(d);
             p.leftIndent()->setValue(10);
             p.firstLineIndent()->setValue(2);
             p.spaceBefore()->setValue(6);
             p.spaceAfter()->setValue(3);
             p.lineSpacing()->setCurrentIndex(ParagraphDialog::OneAndHalf);
             return int(QDialog::Accepted);
         });
         c.DocParagraphDialog();
     },
     [](const QTextCursor &s) {
         const QTextBlockFormat f = s.blockFormat();
         // The checks read the dialog's units: a left indent of 10 is expected as 10 × 72 / 25.4 ≈
         // 28.35 points, and a first-line indent of 2 as 2 × 10.5 = 21 points within half a point.
         // Spacing is in points, and one and a half lines is a proportional line height of 150.
         return qAbs(f.leftMargin() - 10 * 72 / 25.4) < 0.01 && qAbs(f.textIndent() - 2 * 10.5) < 0.5
             && f.topMargin() == 6 && f.bottomMargin() == 3 && f.lineHeight() == 150
             && f.lineHeightType() == QTextBlockFormat::ProportionalHeight;
     }},
};

INSTANTIATE_TEST_SUITE_P(Commands, FormatCommandTest, ::testing::ValuesIn(formatCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST_F(ComponentTest, CancelledDialogsChangeNothing)
{
    // No script is set, so every dialog returns Rejected. The five commands each open exactly one
    // dialog, and after all five neither the body nor the page set-up has changed.
    threeParagraphs();
    const QString original = html();
    const PageSetup setup = component->document().pageSetup();
    component->DocFontDialog();
    component->DocParagraphDialog();
    component->DocInsertSymbol();
    component->DocGetToolsObject()->DocRunTool(21);
    component->DocGetPageLayoutObject()->DocPageSetupDialog();
    EXPECT_EQ(dialogsRun, 5);
    EXPECT_EQ(html(), original);
    EXPECT_EQ(component->document().pageSetup(), setup);
}

TEST_F(ComponentTest, FontAtTypingPositionAppliesToWhatIsTypedNext)
{
    // With no selection, the font and superscript apply only to what is typed next. The character
    // before position 1 belongs to 普通 and is not bold. The character before position 3 is 粗, which
    // carries bold, 12 points and superscript. One undo leaves only 普通.
    component->DocInsertText(QStringLiteral("普通"));
    component->DocSetFont(FontRecord{true, 12, QStringLiteral("仿宋")});
    component->DocSetCharPosition(1);
    component->DocInsertText(QStringLiteral("粗"));
    QTextCursor c(component->body());
    c.setPosition(1);
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(c.charFormat().fontPointSize(), 12);
    EXPECT_EQ(c.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    component->DocUndo();
    EXPECT_EQ(component->body()->toPlainText(), QStringLiteral("普通"));
}

// ---------------------------------------------------------------------------------------------
// insertions

TEST_F(ComponentTest, InsertTextTurnsCarriageReturnsIntoParagraphs)
{
    struct Case {
        QString text;
        QStringList blocks;
    };
    // CR LF and a lone CR each end a paragraph, so '甲\r\n乙\r丙' gives three blocks, and a trailing
    // CR LF leaves an empty last block.
    const Case cases[] = {
        {QStringLiteral("甲\r\n乙\r丙"), {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}},
        {QStringLiteral("一行"), {QStringLiteral("一行")}},
        {QStringLiteral("末尾\r\n"), {QStringLiteral("末尾"), QString()}},
    };
    for (const Case &k : cases) {
        // The document is cleared between cases so that each one starts from an empty body.
        component->document().clear();
        component->DocInsertText(k.text);
        QStringList blocks;
        for (QTextBlock b = component->body()->begin(); b.isValid(); b = b.next())
            blocks << b.text();
        EXPECT_EQ(blocks, k.blocks) << k.text.toStdString();
        component->DocUndo();
        EXPECT_TRUE(component->body()->isEmpty()) << "one undo takes the whole insertion back";
    }
}

TEST_F(ComponentTest, InsertDateWritesTodayInChinese)
{
    component->DocInsertDate();
    const QDate today = QDate::currentDate();
    // The expected date is built from today's year, month and day. arg of an int adds no zero
    // padding, so the component must not pad them either.
    EXPECT_EQ(component->body()->toPlainText(),
              QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()));
}

TEST_F(ComponentTest, InsertSymbolAndPageNumber)
{
    // The script returns d.result() rather than Accepted, so choose() itself must accept the
    // dialog for the symbol to go in.
    script = [](QDialog &d) {
        dynamic_cast<SymbolDialog &>(d).choose(QStringLiteral("①"));
        return d.result();
    };
    component->DocInsertSymbol();
    component->DocInsertPageNumber();
    const QString text = component->body()->toPlainText();
    // Two characters: the symbol ①, which is U+2460, and the page number, which goes in as one
    // object character whose format has PageNumberObjectType.
    ASSERT_EQ(text.size(), 2);
    EXPECT_EQ(text.at(0), QChar(0x2460));
    QTextCursor c(component->body());
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().objectType(), PageNumberObjectType);
    EXPECT_TRUE(SymbolDialog::groups().at(0).second.contains(QStringLiteral("℃")));
    EXPECT_TRUE(SymbolDialog::groups().at(1).second.contains(QString(QChar(0x216B)))); // Ⅻ
}

TEST_F(ComponentTest, InsertTableFromDialogOneUndoRemovesIt)
{
    // Tool 21 with 2 rows and 4 columns gives exactly one table, and the caret ends up inside it.
    // One undo restores the HTML from before the table.
    component->DocInsertText(QStringLiteral("表前"));
    const QString original = html();
    script = [](QDialog &d) {
        auto &t = dynamic_cast<TableDialog &>(d);
        t.rows()->setValue(2);
        t.columns()->setValue(4);
        return int(QDialog::Accepted);
    };
    component->DocGetToolsObject()->DocRunTool(21);
    const QList<QTextTable *> tables = component->document().tables();
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables.first()->rows(), 2);
    EXPECT_EQ(tables.first()->columns(), 4);
    EXPECT_TRUE(component->pageView()->bodyCursor().currentTable());
    component->DocUndo();
    EXPECT_EQ(html(), original);
}

TEST_F(ComponentTest, InsertPictureEmbedsTheChosenImage)
{
    corvalen::test::TestRunDir dir;
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The same image is saved as PNG, JPEG and BMP, and the three paths are queued in that order.
    // Running tool 11 three times uses them up one by one.
    for (const char *ext : {"png", "jpg", "bmp"}) {
        const QString path = dir.file(QStringLiteral("pic.") + QString::fromLatin1(ext));
        ASSERT_TRUE(image.save(path));
        prompter.fileAnswers.push_back({true, path, 0});
    }
    for (int i = 0; i < 3; ++i)
        component->DocGetToolsObject()->DocRunTool(11);
    EXPECT_EQ(component->document().pictureNames().size(), 3);
    // Counts the image fragments in every block. There must be three, one for each embedded
    // picture name.
    int images = 0;
    for (QTextBlock b = component->body()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++images;
    EXPECT_EQ(images, 3);
    ASSERT_GE(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls.first().kind, corvalen::test::ScriptedPrompter::Call::OpenFile);
    // The first prompter call is the open-file request, and no message is shown, so every format
    // was read.
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// A photograph goes into the record as its own file: the same JPEG bytes, shown at its size.
TEST_F(ComponentTest, InsertedPhotoKeepsItsOwnBytes)
{
    corvalen::test::TestRunDir dir;
    QImage photo(320, 200, QImage::Format_RGB32);
    // Every pixel differs from its neighbours, so a re-encoded JPEG would not match the original
    // bytes; equal bytes show the file was stored as given.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y, (x + y) % 256));
    const QString path = dir.file(QStringLiteral("照片.jpg"));
    ASSERT_TRUE(photo.save(path, "JPEG", 90));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    prompter.fileAnswers.push_back({true, path, 0});
    component->DocGetToolsObject()->DocRunTool(11);
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The first picture is stored as pictures/1.jpg, and it is shown at the photo's own 320 by 200
    // size.
    ASSERT_EQ(component->document().pictureNames(), QStringList{QStringLiteral("pictures/1.jpg")});
    EXPECT_EQ(component->document().pictureData(QStringLiteral("pictures/1.jpg")), jpeg);
    EXPECT_EQ(component->document().picture(QStringLiteral("pictures/1.jpg")).size(), photo.size());
    const QString saved = dir.file(QStringLiteral("病历库/照片.ewd"));
    component->DocSaveFile(saved);
    // The saved record may exceed the JPEG by at most 10% plus 4 KB. For example, a 100 000-byte
    // JPEG allows 110 000 + 4 096 = 114 096 bytes.
    EXPECT_LE(QFileInfo(saved).size(), jpeg.size() * 11 / 10 + 4096);
}

// Crafted files of a few hundred bytes that crashed the program (a stack overflow in Qt's table
// layout) or froze it, and the inputs the fuzzers kept, opened in the page view: each opens or is
// refused with a message, and the view is left with an empty document it can draw.
TEST_F(ComponentTest, CraftedAndFuzzedFilesOpenOrAreRefusedInThePageView)
{
    corvalen::test::TestRunDir dir;
    // Builds a minimal archive of just a mimetype, a version 1 document.json and the given
    // content.html, so the HTML is the only thing that can be at fault.
    auto htmlOnly = [](const QByteArray &html) {
        return makeEwdArchive({{QStringLiteral("mimetype"), "application/x-corvalen-ewd"},
                               {QStringLiteral("document.json"), R"({"version":1})"},
                               {QStringLiteral("content.html"), html}});
    };
    QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("3000 nested tables"), htmlOnly(QByteArray("<table><tr><td>").repeated(3000))},
        {QStringLiteral("25 nested tables"), htmlOnly(QByteArray("<table><tr><td>").repeated(25))},
    };
    // Every .ewd file in the corpus directory of the source tree is added as one more case.
    const QDir corpus(QStringLiteral(CORVALEN_SOURCE_DIR "/tests/docengine/corpus"));
    for (const QString &name : corpus.entryList({QStringLiteral("*.ewd")}, QDir::Files)) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files.append({name, file.readAll()});
    }
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.file(QStringLiteral("坏.ewd"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Old content is typed before each open, so the empty body checked at the end shows that
        // the open replaced it.
        component->DocInsertText(QStringLiteral("旧内容"));
        prompter.clear();
        component->DocOpenFile(path);
        // grab() makes the view paint, so a document left in a state it cannot draw would show up
        // here.
        component->pageView()->grab();
        ASSERT_EQ(prompter.messages().size(), 1);
        // Damaged, or beyond a limit the message names: as the reader tells it on its own.
        EwdDocument alone;
        // The same bytes are read into a separate document. That read must fail, and its error
        // must be the very message the component showed: either the damaged text or a limit text
        // beginning 文件超出了.
        const LoadResult read = loadEwdData(bytes, alone);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(prompter.messages().first(), read.error);
        EXPECT_TRUE(read.error == ewdtext::damaged || read.error.startsWith(QStringLiteral("文件超出了")))
            << read.error.toStdString();
        EXPECT_TRUE(component->body()->isEmpty());
    }
}

TEST_F(ComponentTest, InsertPictureRefusesWhatIsNoImage)
{
    // A file named .png that holds only text is refused with exactly that one message, and nothing
    // is inserted.
    corvalen::test::TestRunDir dir;
    QFile f(dir.file(QStringLiteral("fake.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    prompter.fileAnswers.push_back({true, f.fileName(), 0});
    component->DocGetToolsObject()->DocRunTool(11);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("无法读取图片文件，图片没有插入。")});
    EXPECT_TRUE(component->body()->isEmpty());
    component->DocGetToolsObject()->DocRunTool(11); // cancelled file dialog
    EXPECT_TRUE(component->body()->isEmpty());
}

TEST_F(ComponentTest, FindReplaceDialogFindsReplacesAndReplacesAllInOneUndo)
{
    component->DocInsertText(QStringLiteral("咳嗽，咳痰，咳嗽加重"));
    QTextCursor start(component->body());
    // The caret is placed at the start. Find-next then selects the first 咳嗽, replace changes it to
    // 咯血, and replace-all changes the remaining one and reports 已替换 1 处. A search for 没有 then
    // reports that it cannot be found.
    component->pageView()->setTextCursor(start);
    QString status;
    script = [&status](QDialog &d) {
        auto &f = dynamic_cast<FindReplaceDialog &>(d);
        f.findEdit()->setText(QStringLiteral("咳嗽"));
        f.replaceEdit()->setText(QStringLiteral("咯血"));
        f.findChild<QPushButton *>(QStringLiteral("findNextButton"))->click();
        f.findChild<QPushButton *>(QStringLiteral("replaceButton"))->click(); // replaces the found one
        f.findChild<QPushButton *>(QStringLiteral("replaceAllButton"))->click();
        status = f.status();
        f.findEdit()->setText(QStringLiteral("没有"));
        f.findChild<QPushButton *>(QStringLiteral("findNextButton"))->click();
        status += QLatin1Char('|') + f.status();
        return int(QDialog::Accepted);
    };
    component->DocFindReplaceDialog();
    EXPECT_EQ(component->body()->toPlainText(), QStringLiteral("咯血，咳痰，咯血加重"));
    EXPECT_EQ(status, QStringLiteral("已替换 1 处。|找不到“没有”。"));
    component->DocUndo(); // the replace-all
    // After the undo, the single replace remains and only the replace-all is gone.
    EXPECT_EQ(component->body()->toPlainText(), QStringLiteral("咯血，咳痰，咳嗽加重"));
}

TEST_F(ComponentTest, ClipboardCutCopyPasteRichAndPlain)
{
    // The selected second paragraph is made bold, then cut. The block stays as an empty paragraph,
    // and the clipboard holds both its text and HTML.
    threeParagraphs();
    QTextCursor c = component->pageView()->textCursor();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    component->DocCut();
    EXPECT_EQ(component->body()->findBlockByNumber(1).text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("现病史：患者三天前受凉。"));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasHtml());
    component->DocPaste();
    QTextCursor probe(component->body()->findBlockByNumber(1));
    probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    // Pasting the HTML back keeps the bold. Plain text on the clipboard goes in as text.
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold) << "rich paste keeps the format";
    QGuiApplication::clipboard()->setText(QStringLiteral("纯文本"));
    component->DocPaste();
    EXPECT_TRUE(component->body()->toPlainText().contains(QStringLiteral("纯文本")));
    // a picture on the clipboard (a screenshot) is embedded, not linked
    QImage shot(30, 20, QImage::Format_RGB32);
    shot.fill(Qt::green);
    // An image on the clipboard becomes one embedded picture of the same 30 by 20 size.
    QGuiApplication::clipboard()->setImage(shot);
    component->DocPaste();
    ASSERT_EQ(component->document().pictureNames().size(), 1);
    EXPECT_EQ(component->document().picture(component->document().pictureNames().first()).size(), shot.size());
}

// ---------------------------------------------------------------------------------------------
// files, page set-up, pen

TEST_F(ComponentTest, OpenMissingOrDamagedFileShowsAnEmptyDocumentAndAMessage)
{
    corvalen::test::TestRunDir dir;
    QFile bad(dir.file(QStringLiteral("坏.ewd")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage that is no archive");
    bad.close();
    // One path that does not exist and one file that is no archive. Each open must empty the body
    // and show exactly one message that is not empty.
    for (const QString &path : {dir.file(QStringLiteral("没有.ewd")), bad.fileName()}) {
        component->DocInsertText(QStringLiteral("旧内容"));
        prompter.clear();
        component->DocOpenFile(path);
        EXPECT_TRUE(component->body()->isEmpty()) << path.toStdString();
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_FALSE(prompter.messages().first().isEmpty());
    }
}

TEST_F(ComponentTest, SaveAndOpenRoundTripAndModifiedFlag)
{
    corvalen::test::TestRunDir dir;
    const QString path = dir.file(QStringLiteral("病历.ewd"));
    // CR LF in the inserted text becomes a paragraph break, which toPlainText reads back as LF.
    component->DocInsertText(QStringLiteral("入院记录\r\n主诉：发热。"));
    component->DocGetPageLayoutObject()->DocSetHeaderText(QStringLiteral("某医院"), 1);
    EXPECT_TRUE(component->isModified());
    component->DocSetModified(true);
    // Save-as clears the modified flag. Opening the file then replaces the unsaved insertion,
    // shows no message and leaves the flag clear.
    component->DocSaveFileAs(path);
    EXPECT_FALSE(component->isModified());
    component->DocInsertText(QStringLiteral("未保存"));
    component->DocOpenFile(path);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(component->body()->toPlainText(), QStringLiteral("入院记录\n主诉：发热。"));
    EXPECT_EQ(component->document().header()->toPlainText(), QStringLiteral("某医院"));
    EXPECT_FALSE(component->isModified());
    // the opened document is laid out in pages again
    EXPECT_NEAR(component->body()->pageSize().height(), component->renderer().geometry().body.height(), 0.01);
}

TEST_F(ComponentTest, PageSetupDialogSetsPaperOrientationAndMargins)
{
    script = [](QDialog &d) {
        auto &p = dynamic_cast<PageSetupDialog &>(d);
        // A5, landscape, and margin(1) set to 20, which the checks read as the top margin. In
        // landscape the rendered paper width is A5's long side, 210 mm, that is 210 × 72 / 25.4 ≈
        // 595.3 points.
        p.paper()->setCurrentIndex(p.paper()->findData(int(QPageSize::A5)));
        p.landscape()->setChecked(true);
        p.margin(1)->setValue(20);
        return int(QDialog::Accepted);
    };
    component->DocGetPageLayoutObject()->DocPageSetupDialog();
    const PageSetup s = component->document().pageSetup();
    EXPECT_EQ(s.paper, QPageSize::A5);
    EXPECT_EQ(s.orientation, QPageLayout::Landscape);
    EXPECT_EQ(s.marginsMm.top(), 20);
    EXPECT_NEAR(component->renderer().geometry().paper.width(), 210 * 72 / 25.4, 0.5);
}

TEST_F(ComponentTest, PenDrawsAStrokeOnThePageAndUndoTakesItBack)
{
    component->show();
    ToolsObject *tools = component->DocGetToolsObject();
    // Running the Pen tool turns pen mode on, and running it again at the end turns it off.
    tools->DocRunTool(ToolsObject::Pen);
    EXPECT_TRUE(component->pageView()->penMode());
    QWidget *vp = component->pageView()->viewport();
    const QPointF a = component->pageView()->pageRect(0).topLeft() + QPointF(100, 100);
    const QPointF b = a + QPointF(50, 20);
    QMouseEvent press(QEvent::MouseButtonPress, a, vp->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, b, vp->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, b, vp->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A drag from 100 pixels inside the page's top left records one stroke on page 0 with two
    // points stored in millimetres. At 96 dpi, 100 pixels is 100 × 25.4 / 96 ≈ 26.5 mm.
    QApplication::sendEvent(vp, &press);
    QApplication::sendEvent(vp, &move);
    QApplication::sendEvent(vp, &release);
    ASSERT_EQ(component->document().strokes().size(), 1);
    const PenStroke s = component->document().strokes().first();
    EXPECT_EQ(s.page, 0);
    ASSERT_EQ(s.pointsMm.size(), 2);
    const double mmPerPixel = 25.4 / component->pageView()->logicalDpiX();
    EXPECT_NEAR(s.pointsMm.at(0).x(), 100 * mmPerPixel, 0.5);
    EXPECT_NEAR(s.pointsMm.at(1).x() - s.pointsMm.at(0).x(), 50 * mmPerPixel, 0.5);
    EXPECT_TRUE(component->body()->isEmpty()) << "the pen does not type";
    component->DocUndo();
    EXPECT_TRUE(component->document().strokes().isEmpty());
    tools->DocRunTool(ToolsObject::Pen);
    EXPECT_FALSE(component->pageView()->penMode());
}

TEST(FontSubstitutionTest, WindowsFacesResolveToInstalledCjkFaces)
{
    // Each face named in the cases must have the expected family first in Qt's substitution list,
    // and QFontInfo must resolve the face to that same family. Both are compared without regard to
    // case.
    InstallFontSubstitutions();
    struct Case {
        const char *face;
        const char *expected;
    };
    for (const Case &k : {Case{"宋体", "AR PL UMing CN"}, Case{"仿宋_GB2312", "AR PL UKai CN"},
                          Case{"仿宋", "AR PL UKai CN"}, Case{"楷体_GB2312", "AR PL UKai CN"},
                          Case{"黑体", "WenQuanYi Zen Hei"}}) {
        const QString face = QString::fromUtf8(k.face);
        ASSERT_FALSE(QFont::substitutes(face).isEmpty()) << k.face;
        EXPECT_EQ(QFont::substitutes(face).first().toLower(), QString::fromUtf8(k.expected).toLower()) << k.face;
        EXPECT_EQ(QFontInfo(QFont(face)).family().toLower(), QString::fromUtf8(k.expected).toLower()) << k.face;
    }
}

} // namespace

namespace {

TEST_F(ComponentTest, DestroyingTheFocusedComponentLeavesItsDocumentAlone)
{
    // The view has the focus in the active window when the component is destroyed, and the test
    // passes when the reset completes and the pointer is empty.
    component->show();
    QApplication::setActiveWindow(component.get());
    component->pageView()->setFocus();
    component->DocInsertText(QStringLiteral("焦点"));
    ASSERT_TRUE(component->pageView()->hasFocus());
    component.reset(); // losing focus while dying used to reach the already destroyed document
    EXPECT_FALSE(component);
}

} // namespace

namespace {

TEST_F(ComponentTest, ChineseInputMethodTypesAtTheCaretAndReportsItsPlace)
{
    component->show();
    PageView *view = component->pageView();
    view->setFocus();
    // A preedit string alone leaves the body empty, and only the commit string goes in at the
    // caret.
    QInputMethodEvent preedit(QStringLiteral("kesou"), {});
    QApplication::sendEvent(view, &preedit);
    EXPECT_TRUE(component->body()->isEmpty()) << "composition is not yet text";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("咳嗽"));
    QApplication::sendEvent(view, &commit);
    EXPECT_EQ(component->body()->toPlainText(), QStringLiteral("咳嗽"));
    // The candidate window opens beside the caret, inside the first page's text area.
    const QRect caret = view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect page = view->pageRect(0);
    EXPECT_TRUE(page.contains(caret.center())) << caret.x() << "," << caret.y();
    // The caret rectangle must have its centre on the first page and its left edge right of the
    // page's left text margin scaled to the view, with 2 pixels of slack.
    EXPECT_GT(caret.left(), page.left() + component->renderer().geometry().body.left() * view->scale() - 2);
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// what the page view repaints after an edit

/** Collects the region of every paint event the viewport gets. */
class PaintRecorder : public QObject {
public:
    // Watches the viewport without consuming its events. Returning false lets the viewport paint
    // as usual, and the regions of all paint events are added together.
    explicit PaintRecorder(QWidget *w) { w->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

struct RepaintCase {
    const char *name;
    std::function<void(ComponentTest &, DocumentComponent &)> edit;
};

class RepaintTest : public ComponentTest, public ::testing::WithParamInterface<RepaintCase> {};

TEST_P(RepaintTest, TheChangedLineIsRepaintedAcrossTheWholeTextWidth)
{
    // Eight paragraphs are typed, and the changed one is always block 3, counting from 0.
    QTextCursor c(component->body());
    for (int i = 0; i < 8; ++i)
        c.insertText(QStringLiteral("第%1段：患者咳嗽三天，旧词在此。\n").arg(i));
    component->show();
    PageView *view = component->pageView();
    view->setFocus();
    // Events are processed before the recorder is installed, so the paints from showing the view
    // are not recorded.
    QCoreApplication::processEvents();
    PaintRecorder recorder(view->viewport());
    GetParam().edit(*this, *component);
    QCoreApplication::processEvents();
    const QTextBlock changed = component->body()->findBlockByNumber(3);
    // Block 3's rectangle is mapped from body to page coordinates and scaled to the view, then
    // widened to the full text width and shrunk by one pixel on each side to allow for rounding.
    // The recorded region must cover it, and no painted rectangle may reach outside the viewport.
    const QRectF onPage = component->renderer().bodyToPage(
        component->body()->documentLayout()->blockBoundingRect(changed));
    const QRect page = view->pageRect(0);
    const double s = view->scale();
    const QRect line = QRectF(page.left() + onPage.left() * s, page.top() + onPage.top() * s,
                              component->renderer().geometry().body.width() * s, onPage.height() * s)
                           .toAlignedRect()
                           .adjusted(1, 1, -1, -1);
    EXPECT_TRUE(recorder.painted.contains(line))
        << GetParam().name << ": painted " << recorder.painted.boundingRect().x() << ","
        << recorder.painted.boundingRect().y() << " " << recorder.painted.boundingRect().width() << "x"
        << recorder.painted.boundingRect().height();
    for (const QRect &r : recorder.painted)
        EXPECT_TRUE(QRect(QPoint(0, 0), view->viewport()->size()).contains(r)) << GetParam().name;
}

// Each edit touches block 3: a paste four characters into it, a replace-all of 第3段, and centring
// it.
const RepaintCase repaintCases[] = {
    {"paste into a line", [](ComponentTest &, DocumentComponent &c) {
         QTextCursor at(c.body()->findBlockByNumber(3));
         at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
         c.pageView()->setTextCursor(at);
         QGuiApplication::clipboard()->setText(QStringLiteral("粘"));
         c.DocPaste();
     }},
    {"replace all", [](ComponentTest &, DocumentComponent &c) {
         c.setDialogRunner([](QDialog &d) {
             auto &f = dynamic_cast<FindReplaceDialog &>(d);
             f.findEdit()->setText(QStringLiteral("第3段"));
             f.replaceEdit()->setText(QStringLiteral("第三段"));
             f.replaceAll();
             return int(QDialog::Accepted);
         });
         c.DocFindReplaceDialog();
     }},
    {"paragraph centred", [](ComponentTest &, DocumentComponent &c) {
         QTextCursor block(c.body()->findBlockByNumber(3));
         block.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
         c.pageView()->setTextCursor(block);
         c.DocSetAlignment(1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Edits, RepaintTest, ::testing::ValuesIn(repaintCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// ---------------------------------------------------------------------------------------------
// 字体 and 段落 on a selection whose parts differ

TEST_F(ComponentTest, FontDialogOnMixedSelectionChangesOnlyWhatTheUserTicked)
{
    // The selection joins bold 16-point 黑体 and plain 10.5-point 宋体.
    QTextCharFormat heading;
    heading.setFontFamilies({QStringLiteral("黑体")});
    heading.setFontPointSize(16);
    heading.setFontWeight(QFont::Bold);
    QTextCharFormat body;
    body.setFontFamilies({QStringLiteral("宋体")});
    body.setFontPointSize(10.5);
    QTextCursor c(component->body());
    c.insertText(QStringLiteral("主诉："), heading);
    c.insertText(QStringLiteral("咳嗽三天。"), body);
    QTextCursor all(component->body());
    all.select(QTextCursor::Document);
    component->pageView()->setTextCursor(all);
    QString shownFace, shownSize;
    Qt::CheckState shownBold = Qt::Unchecked;
    script = [&](QDialog &d) {
        auto &f = dynamic_cast<FontDialog &>(d);
        shownFace = f.findChild<QComboBox *>(QStringLiteral("faceCombo"))->currentText();
        shownSize = f.findChild<QComboBox *>(QStringLiteral("sizeCombo"))->currentText();
        shownBold = f.boldCheck()->checkState();
        f.setItalic(true);
        return int(QDialog::Accepted);
    };
    component->DocFontDialog();
    // With parts that differ, the dialog shows an empty face and size and a partly checked bold
    // box.
    EXPECT_EQ(shownFace, QString()) << "the faces differ";
    EXPECT_EQ(shownSize, QString()) << "the sizes differ";
    EXPECT_EQ(shownBold, Qt::PartiallyChecked);
    auto formatAt = [&](int position) {
        QTextCursor probe(component->body());
        probe.setPosition(position);
        probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        return probe.charFormat();
    };
    // Position 0 lies in the heading and position 4 in the body text. Italic, the only thing
    // ticked, reaches both parts, and each part keeps its own face, size and weight.
    const QTextCharFormat h = formatAt(0), b = formatAt(4);
    EXPECT_EQ(h.fontFamilies().toStringList(), QStringList{QStringLiteral("黑体")});
    EXPECT_EQ(h.fontPointSize(), 16);
    EXPECT_EQ(h.fontWeight(), QFont::Bold);
    EXPECT_TRUE(h.fontItalic());
    EXPECT_EQ(b.fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
    EXPECT_EQ(b.fontPointSize(), 10.5);
    EXPECT_NE(b.fontWeight(), QFont::Bold);
    EXPECT_TRUE(b.fontItalic());
}

TEST_F(ComponentTest, ParagraphDialogOnParagraphsThatDifferChangesOnlyWhatTheUserSet)
{
    // Only the first paragraph gets a left margin of 20 and a top margin of 12. The dialog then
    // sets only the space after, to 4, for the whole selection. Both paragraphs get a space after
    // of 4, the first keeps its margins, and the second keeps zero.
    threeParagraphs();
    QTextBlockFormat indented;
    indented.setLeftMargin(20);
    indented.setTopMargin(12);
    QTextCursor(component->body()->findBlockByNumber(0)).mergeBlockFormat(indented);
    QTextCursor all(component->body());
    all.select(QTextCursor::Document);
    component->pageView()->setTextCursor(all);
    script = [](QDialog &d) {
        dynamic_cast<ParagraphDialog &>(d).spaceAfter()->setValue(4);
        return int(QDialog::Accepted);
    };
    component->DocParagraphDialog();
    const QTextBlockFormat first = component->body()->findBlockByNumber(0).blockFormat();
    const QTextBlockFormat second = component->body()->findBlockByNumber(1).blockFormat();
    EXPECT_EQ(first.leftMargin(), 20);
    EXPECT_EQ(first.topMargin(), 12);
    EXPECT_EQ(second.leftMargin(), 0);
    EXPECT_EQ(second.topMargin(), 0);
    EXPECT_EQ(first.bottomMargin(), 4);
    EXPECT_EQ(second.bottomMargin(), 4);
}

} // namespace

namespace {

TEST_F(ComponentTest, DocImportCancelledEndsTheConverterAndOpensNothing)
{
    corvalen::test::TestRunDir dir;
    const QString pidFile = dir.file(QStringLiteral("converter.pid"));
    // The converter is a shell script that writes its own process id and then execs sleep 30. exec
    // keeps the same id, so the id on file is that of the sleeping process.
    const QString script = dir.file(QStringLiteral("slow-converter.sh"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 30\n").arg(pidFile).toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString doc = dir.file(QStringLiteral("旧病历.doc"));
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The file ends in .doc, so opening it goes through the converter set here.
    component->setDocConverter(script);
    component->DocInsertText(QStringLiteral("之前的内容"));
    component->show();
    QString label, cancelText;
    bool busy = false;
    // The timer fires 400 ms into DocOpenFile. It reads the progress dialog's label, its
    // cancel-button text and whether the busy cursor is set, then cancels the conversion. If no
    // progress dialog exists, nothing is recorded and the expectations below fail.
    QTimer::singleShot(400, component.get(), [&] {
        auto *progress = component->findChild<QProgressDialog *>(QStringLiteral("docImportProgress"));
        if (!progress)
            return;
        label = progress->labelText();
        if (auto *button = progress->findChild<QPushButton *>())
            cancelText = button->text();
        busy = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
        progress->cancel();
    });
    component->DocOpenFile(doc);
    EXPECT_EQ(label, QStringLiteral("正在转换 .doc 文件，请稍候…"));
    EXPECT_EQ(cancelText, QStringLiteral("取消"));
    EXPECT_TRUE(busy);
    // After cancelling, the override cursor is gone, the old content remains and no message is
    // shown.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(component->body()->toPlainText(), QStringLiteral("之前的内容"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const int converterPid = QString::fromUtf8(pid.readAll()).trimmed().toInt();
    ASSERT_GT(converterPid, 0);
    // kill with signal 0 only checks whether the process exists, so a non-zero result means the
    // converter no longer exists.
    EXPECT_NE(::kill(converterPid, 0), 0) << "the converter is ended";
}

} // namespace
namespace {

TEST_F(ComponentTest, InsertedTableShowsThinLinesOnScreenAndInPrintAndEraseRemovesThem)
{
    // The table has 2 rows and 3 columns.
    script = [](QDialog &d) {
        auto &t = dynamic_cast<TableDialog &>(d);
        t.rows()->setValue(2);
        t.columns()->setValue(3);
        return int(QDialog::Accepted);
    };
    component->DocGetToolsObject()->DocRunTool(21);
    ASSERT_EQ(component->document().tables().size(), 1);
    QTextTable *table = component->document().tables().first();
    PageRenderer &r = component->renderer();
    ASSERT_EQ(r.pageCount(), 1);
    // The layout reports the table's box a few points inside its outer line.
    const QRectF area = r.bodyToPage(component->body()->documentLayout()->frameBoundingRect(table));
    // Renders page 0 at the given scale and counts the pixel columns, from 4 points inside the
    // left edge to 8 points inside the right, that have any pixel darker than grey 160 between 6
    // points above and 1 point below the top of the table's layout box. It returns the fraction of
    // such columns.
    auto inkAlongTheTop = [&](double scale) {
        const QSizeF paper = r.geometry().paper * scale;
        QImage image(paper.toSize(), QImage::Format_RGB32);
        QPainter p(&image);
        p.scale(scale, scale);
        r.renderPage(p, 0);
        p.end();
        int dark = 0;
        const int y0 = int((area.top() - 6) * scale), y1 = int((area.top() + 1) * scale);
        const int x0 = int((area.left() + 4) * scale), x1 = int((area.right() - 8) * scale);
        for (int x = x0; x < x1; ++x) {
            bool any = false;
            for (int y = y0; y <= y1; ++y)
                any = any || qGray(image.pixel(x, y)) < 160;
            dark += any ? 1 : 0;
        }
        return double(dark) / (x1 - x0);
    };
    // The scales are 96 and 300 dpi over 72 points per inch. Over 95% at both means the top line
    // runs the width of the table.
    for (double scale : {96.0 / 72, 300.0 / 72}) { // screen and printer
        SCOPED_TRACE(scale);
        EXPECT_GT(inkAlongTheTop(scale), 0.95) << "the top line runs the table's width";
    }
    EXPECT_LE(table->cellAt(0, 0).format().toTableCellFormat().topBorder(), 1.0) << "thin lines";
    for (int row = 0; row < 2; ++row) {
        // 擦线 is run once in each of the six cells. Afterwards less than 5% of the columns along
        // the top may show ink.
        for (int column = 0; column < 3; ++column) { // 擦线 in each cell, as the user would
            component->pageView()->setTextCursor(table->cellAt(row, column).firstCursorPosition());
            component->DocGetDocumentObject()->DocEraseTableLines();
        }
    }
    EXPECT_LT(inkAlongTheTop(96.0 / 72), 0.05) << "擦线 leaves no line";
    component->DocUndo(); // the last 擦线
    // Six more undos: five take back the other erases, and the last one removes the table, which
    // was inserted with its lines in one step.
    for (int i = 0; i < 6; ++i)
        component->DocUndo();
    EXPECT_TRUE(component->document().tables().isEmpty()) << "one undo per step, the table with its lines in one";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// edits that keep the record savable

namespace {

// A web page as a browser copies it: about 1 MB of HTML, 3 600 small tables (21 600 cells, more than
// the reader once took) and a 40 KB style sheet.
QMimeData *webPage()
{
    QString style;
    // Adds style rules until the sheet reaches 40 KB, each with its own class and a colour taken
    // from its index as six hex digits. Then come 3 600 tables of two rows by three cells, each
    // followed by a paragraph. The plain text mirrors the tables with tabs and newlines.
    for (int i = 0; style.size() < 40 * 1024; ++i)
        style += QStringLiteral(".c%1 { color: #%2; margin: 1px 2px; font-family: \"宋体\"; }\n").arg(i).arg(i % 0xffffff, 6, 16, QLatin1Char('0'));
    QString html = QStringLiteral("<html><head><style>") + style + QStringLiteral("</style></head><body>");
    QString text;
    for (int i = 0; i < 3600; ++i) {
        html += QStringLiteral("<table class=\"c%1\"><tr><td>检验项目%1</td><td>结果</td><td>正常</td></tr>"
                               "<tr><td>参考范围</td><td>3.5-9.5</td><td>10^9/L</td></tr></table>"
                               "<p class=\"c%1\">说明：本项检验于当日上午完成，结果已复核，如有疑问请与检验科联系。</p>").arg(i);
        text += QStringLiteral("检验项目%1\t结果\t正常\n参考范围\t3.5-9.5\t10^9/L\n说明：本项检验于当日上午完成，结果已复核，如有疑问请与检验科联系。\n").arg(i);
    }
    html += QStringLiteral("</body></html>");
    // The object is returned as a raw pointer, and the clipboard takes ownership of it in
    // setMimeData.
    auto *mime = new QMimeData;
    mime->setHtml(html);
    mime->setText(text);
    return mime;
}

} // namespace

// Regression: a 1 MB web page pasted as HTML was accepted whole and made every later save fail,
// losing what had been typed before it. Its style sheet is beyond what the reader parses, so the
// page goes in without it (its tables kept), the doctor is told so, and the record saves and opens.
// HTML the reader could not parse at all goes in as its text.
TEST_F(ComponentTest, PastedWebPageIsTrimmedAndTheRecordStillSaves)
{
    // The page goes in without its style sheet but with all 3 600 tables as child frames of the
    // root. The only message is pasteWithoutStyles, and the text typed before the paste is kept.
    component->DocInsertText(QStringLiteral("主诉：发热三天。\n"));
    QMimeData *page = webPage();
    ASSERT_GT(page->html().toUtf8().size(), 1000 * 1000);
    QGuiApplication::clipboard()->setMimeData(page);
    prompter.clear();
    component->DocPaste();
    EXPECT_EQ(prompter.messages(), QStringList{ewdtext::pasteWithoutStyles});
    QString text = component->body()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("主诉：发热三天。"))) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("检验项目0")));
    EXPECT_TRUE(text.contains(QStringLiteral("检验项目3599")));
    EXPECT_EQ(component->body()->rootFrame()->childFrames().size(), 3600);

    // HTML of 4 000 nested lists is trimmed with the pasteTrimmed message, and its text still ends
    // the body.
    auto *nested = new QMimeData;
    nested->setHtml(QStringLiteral("<ol>").repeated(4000) + QStringLiteral("深层列表"));
    nested->setText(QStringLiteral("深层列表"));
    QGuiApplication::clipboard()->setMimeData(nested);
    prompter.clear();
    component->DocPaste();
    EXPECT_EQ(prompter.messages(), QStringList{ewdtext::pasteTrimmed});
    text = component->body()->toPlainText();
    EXPECT_TRUE(text.endsWith(QStringLiteral("深层列表")));

    corvalen::test::TestRunDir dir;
    const QString path = dir.file(QStringLiteral("病历.ewd"));
    prompter.clear();
    // Saving shows no message, and reopening the saved file gives back exactly the text from
    // before the save.
    component->DocSaveFile(path);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    component->DocOpenFile(path);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(component->body()->toPlainText(), text);
}

// A paste, an insertion or a replace-all that would take the record past a limit is not made, the
// message says which limit, and the record as it was still saves.
TEST_F(ComponentTest, EditsBeyondTheRecordsLimitsAreRefusedAndTheRecordStillSaves)
{
    // A paste or an insertion of 400 000 characters is refused whole, with a message that names
    // the layout limit, and the text stays as it was.
    const QString limit = ewdLimitText(EwdLimit::Layout);
    component->DocInsertText(QStringLiteral("主诉：发热三天。"));
    const QString before = component->body()->toPlainText();
    corvalen::test::TestRunDir dir;
    const QString path = dir.file(QStringLiteral("病历.ewd"));

    // paste
    QGuiApplication::clipboard()->setText(QString(400000, QLatin1Char('a')));
    prompter.clear();
    component->DocPaste();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("粘贴的内容会使病历超出") + limit
                          + QStringLiteral("，病历将无法保存，所以没有粘贴。请分几次粘贴较少的内容。")});
    EXPECT_EQ(component->body()->toPlainText(), before);

    // insertion (a prescription, a symbol, a date)
    prompter.clear();
    component->DocInsertText(QString(400000, QLatin1Char('b')));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("插入的内容会使病历超出") + limit + QStringLiteral("，病历将无法保存，所以没有插入。")});
    EXPECT_EQ(component->body()->toPlainText(), before);

    // 全部替换: 200 characters each becoming 2 000 make one paragraph of 400 000
    component->DocInsertText(QString(200, QChar(0x7532)));
    const QString filled = component->body()->toPlainText();
    QString status;
    script = [&status](QDialog &d) {
        auto &f = dynamic_cast<FindReplaceDialog &>(d);
        f.findEdit()->setText(QStringLiteral("甲"));
        f.replaceEdit()->setText(QString(2000, QLatin1Char('c')));
        f.findChild<QPushButton *>(QStringLiteral("replaceAllButton"))->click();
        status = f.status();
        return int(QDialog::Accepted);
    };
    component->DocFindReplaceDialog();
    EXPECT_EQ(status, QStringLiteral("全部替换会使病历超出") + limit + QStringLiteral("，病历将无法保存，所以没有替换。"));
    EXPECT_EQ(component->body()->toPlainText(), filled);
    // a fill through the component's own replace is held to the same limits
    component->DocReplaceText(QStringLiteral("甲"), QString(2000, QLatin1Char('c')));
    EXPECT_EQ(component->body()->toPlainText(), filled);

    prompter.clear();
    // The record as it stands still saves without a message and loads back with the same text.
    component->DocSaveFile(path);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EwdDocument saved;
    ASSERT_TRUE(loadEwdFile(path, saved).ok);
    EXPECT_EQ(saved.body()->toPlainText(), filled);

    // Within the limits each of them goes in as before.
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
    component->DocPaste();
    component->DocInsertText(QStringLiteral("插入"));
    component->DocReplaceText(QStringLiteral("甲"), QStringLiteral("乙"));
    EXPECT_TRUE(component->body()->toPlainText().endsWith(QStringLiteral("乙粘贴插入")));
}

// A save a limit refuses says which limit and what to do, not only that the file was kept.
TEST_F(ComponentTest, SaveRefusedByALimitSaysWhichAndWhatToDo)
{
    corvalen::test::TestRunDir dir;
    const QString path = dir.file(QStringLiteral("病历.ewd"));
    // Tables nested in one another past the limit, as typing into cells could make them.
    QTextCursor c(component->body());
    // Each new table goes into the only cell of the one before, eleven levels deep. The save
    // refuses this with a single message naming the nesting limit, and no file is written.
    for (int i = 0; i < 11; ++i)
        c = c.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition();
    c.insertText(QStringLiteral("深"));
    prompter.clear();
    component->DocSaveFile(path);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("文件保存失败，原文件没有改动：病历超出了表格嵌套10层的上限。"
                                                              "请减少表格的嵌套层数后再保存。")});
    EXPECT_FALSE(QFileInfo::exists(path));
}

// 打开 reads into a document of its own first: a file whose line heights would lay it out as
// hundreds of thousands of pages is refused there, says why, and leaves the shown record as it was.
TEST_F(ComponentTest, OpeningAFileOfAbsurdLineHeightsLeavesTheShownRecord)
{
    // A source of 2 000 lines with a fixed line height of 7.25 points is saved. Its body.json
    // entry is then rewritten so that every stored height becomes 100 000.
    EwdDocument source;
    QTextBlockFormat tall;
    tall.setLineHeight(7.25, QTextBlockFormat::FixedHeight);
    QTextCursor c(source.body());
    c.setBlockFormat(tall);
    for (int i = 0; i < 2000; ++i)
        c.insertText(QStringLiteral("行\n"));
    EwdEntries entries = ewdArchiveEntries(ewdData(source));
    for (auto &entry : entries) {
        if (entry.first == QLatin1String("body.json"))
            entry.second.replace(R"(["d",7.25])", R"(["d",100000])");
    }
    corvalen::test::TestRunDir dir;
    const QString path = dir.file(QStringLiteral("病历模板/高.ewd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(makeEwdArchive(entries));
    file.close();

    component->DocInsertText(QStringLiteral("正在写的病历"));
    prompter.clear();
    // DocOpenFileIfReadable returns false with the page-limit refusal, and the shown record keeps
    // its text and lays out in at most two pages.
    EXPECT_FALSE(component->DocOpenFileIfReadable(path));
    EXPECT_EQ(prompter.messages(), QStringList{ewdOpenRefusedText(EwdLimit::Pages)});
    EXPECT_EQ(component->body()->toPlainText(), QStringLiteral("正在写的病历"));
    EXPECT_LE(component->renderer().pageCount(), 2);
}
