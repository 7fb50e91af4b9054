// The document commands installed on a real main window over an installed run directory: every
// menu item and toolbar slot reaches its command, the guards read the window's own document area
// and "出院" radio, the watermark item, the zoom and prescription combos, and the common dialog.
#include "documentcommandwiring.h"

#include "documentcommands.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "database.h"
#include "datetext.h"
#include "ewdformat.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "patientlist.h"
#include "recordtabs.h"
#include "pageview.h"
#include "programvalues.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "testrundir.h"
#include "toolbar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace corvalen;
using corvalen::doc::DocumentComponent;
using corvalen::doc::PageView;
using corvalen::test::ScriptedPrompter;
using corvalen::test::TestRunDir;

namespace {

// Each test gets its own MainWindow with the document commands installed on it. The component's
// dialog runner is replaced, so every modal dialog is recorded by class name and rejected at once,
// and a command can be checked for the dialog it opens without blocking.
class WiringTest : public corvalen::test::MainWindowFixture {
public: // the tables below reach the fixture through references to it
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstallRun());
        // The window must exist before InstallDocumentCommands, and the component is fetched only
        // after both.
        window = std::make_unique<MainWindow>(values);
        InstallDocumentCommands(*window, values);
        component = window->documentComponent();
        // Returning Rejected means no dialog ever changes the document or the settings.
        component->setDialogRunner([this](QDialog &dialog) {
            dialogsRun << QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Rejected);
        });
        // As a selected patient leaves it: the document area shown, the in-hospital list on.
        component->show();
        radio(u"单选框1")->setChecked(true);
        fresh(QStringLiteral("甲乙丙丁"));
    }

    /** A new document holding `text`, with "乙丙" selected, and nothing recorded yet. */
    void fresh(const QString &text)
    {
        component->document().clear();
        // Otherwise a header or footer left open by an earlier item, such as OnMenuInsertHeader,
        // would receive the text.
        component->DocGetPageLayoutObject()->DocEndHeaderFooterEdit();
        component->pageView()->setPenMode(false);
        QTextCursor c(component->body());
        c.insertText(text);
        // The anchor at 1 and the position at 3 select characters 1 and 2 of 甲乙丙丁, that is 乙丙.
        c.setPosition(1);
        c.setPosition(3, QTextCursor::KeepAnchor);
        component->pageView()->setTextCursor(c);
        dialogsRun.clear();
        prompter.clear();
    }
    QRadioButton *radio(const char16_t *name) const
    {
        return window->findChild<QRadioButton *>(QString::fromUtf16(name));
    }
    QComboBox *combo(const char16_t *name) const
    {
        return window->findChild<QComboBox *>(QString::fromUtf16(name));
    }
    QAction *action(const QString &name) const
    {
        // A non-fatal check, so the menu item's name is printed while the caller's ASSERT_NE stops
        // the test.
        QAction *a = window->menuAction(name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a;
    }
    QString text() const { return component->body()->toPlainText(); }
    // Reads only the first block. Codes 0 to 4 are the ones the align items below expect, in the
    // order left, centre, right, justify, distribute.
    int alignment() const { return doc::alignmentCode(component->body()->firstBlock().blockFormat()); }
    QTextCharFormat formatOfSelection() const
    {
        QTextCursor c(component->body());
        // charFormat() gives the format of the character before the cursor. Position 2 therefore
        // reads 乙, which lies inside the selection.
        c.setPosition(2);
        return c.charFormat();
    }
    bool ranDialog(const char *className) const
    {
        return dialogsRun.contains(QString::fromLatin1(className));
    }
    // Counts only open-file and save-file prompts, so a message with the same title does not pass.
    bool askedForFile(const QString &title) const
    {
        for (const auto &call : prompter.calls)
            if ((call.kind == ScriptedPrompter::Call::OpenFile || call.kind == ScriptedPrompter::Call::SaveFile)
                && call.title == title)
                return true;
        return false;
    }

    DocumentComponent *component = nullptr;
    // Class names in the order the dialogs ran. fresh() empties it.
    QStringList dialogsRun;
};

// Each item is checked false first, then triggered, then checked true. The first check keeps a
// predicate that already holds from passing a command that did nothing.
TEST_F(WiringTest, EveryMenuItemRunsItsCommand)
{
    struct Item {
        const char16_t *name;
        std::function<bool(const WiringTest &)> done;
    };
    const auto dialog = [](const char *className) {
        return [className](const WiringTest &t) { return t.ranDialog(className); };
    };
    const auto aligned = [](int code) { return [code](const WiringTest &t) { return t.alignment() == code; }; };
    const Item items[] = {
        {u"OnMenuOpen", [](const WiringTest &t) { return t.askedForFile(QStringLiteral("病历模板")); }},
        {u"OnMenuSaveAs", [](const WiringTest &t) { return t.askedForFile(QStringLiteral("另存为")); }},
        {u"OnMenuPageSetup", dialog("corvalen::doc::PageSetupDialog")},
        {u"OnMenuPrintSetup", dialog("QPrintDialog")},
        {u"OnMenuPrint", dialog("QPrintDialog")},
        {u"OnMenuPrintPreview", dialog("QPrintPreviewDialog")},
        {u"OnMenuReplace", dialog("corvalen::doc::FindReplaceDialog")},
        {u"OnMenuCut", [](const WiringTest &t) { return t.text() == QStringLiteral("甲丁"); }},
        {u"OnMenuCopy", [](const WiringTest &) { return QGuiApplication::clipboard()->text() == QStringLiteral("乙丙"); }},
        {u"OnMenuPaste", [](const WiringTest &t) { return t.text() == QStringLiteral("甲粘贴丁"); }},
        {u"OnMenuInsertHeader",
         [](const WiringTest &t) { return t.component->pageView()->editArea() == PageView::Header; }},
        {u"OnMenuInsertFooter",
         [](const WiringTest &t) { return t.component->pageView()->editArea() == PageView::Footer; }},
        {u"OnMenuInsertPageNumber",
         [](const WiringTest &t) { return t.text().contains(QChar::ObjectReplacementCharacter); }},
        {u"OnMenuInsertDate",
         [](const WiringTest &t) {
             // The date replaces the selected 乙丙, leaving it between 甲 and 丁.
             return t.text() == QStringLiteral("甲") + QDate::currentDate().toString(QStringLiteral("yyyy年M月d日"))
                                    + QStringLiteral("丁");
         }},
        {u"OnMenuInsertSymbol", dialog("corvalen::doc::SymbolDialog")},
        {u"OnMenuInsertPicture", [](const WiringTest &t) { return t.askedForFile(QStringLiteral("插入图片")); }},
        {u"OnMenuInsertTable", dialog("corvalen::doc::TableDialog")},
        {u"OnMenuFont", dialog("corvalen::doc::FontDialog")},
        {u"OnMenuParagraph", dialog("corvalen::doc::ParagraphDialog")},
        {u"OnMenuAlignLeft", aligned(0)},
        {u"OnMenuAlignCentre", aligned(1)},
        {u"OnMenuAlignRight", aligned(2)},
        {u"OnMenuAlignJustify", aligned(3)},
        {u"OnMenuAlignDistribute", aligned(4)},
        {u"OnMenuPen", [](const WiringTest &t) { return t.component->pageView()->penMode(); }},
    };
    for (const Item &item : items) {
        const QString name = QString::fromUtf16(item.name);
        SCOPED_TRACE(name.toStdString());
        fresh(QStringLiteral("甲乙丙丁"));
        QTextCursor c(component->body());
        // Every item starts from a fresh document with alignment 2.
        doc::applyAlignment(c, 2); // every alignment below but "右对齐" changes it
        // Only right alignment already holds at 2, so its block is set back to 0 and the item has
        // a change to make.
        if (name == QStringLiteral("OnMenuAlignRight"))
            doc::applyAlignment(c, 0);
        // The clipboard holds 粘贴 rather than 乙丙, so the copy item is false before it runs and
        // paste has known text to insert.
        QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
        EXPECT_FALSE(item.done(*this)) << "already so before the command";
        QAction *a = action(name);
        ASSERT_NE(a, nullptr);
        a->trigger();
        EXPECT_TRUE(item.done(*this));
    }
}

// The 2x2 table goes after the existing text, and each selection spans the two cells of its first
// row.
TEST_F(WiringTest, TableItemsActOnTheSelectedCells)
{
    QTextCursor c(component->body());
    c.movePosition(QTextCursor::End);
    QTextTable *table = c.insertTable(2, 2, doc::standardTableFormat(2));
    // The selection is set again before each command because the previous command may have moved
    // the cursor.
    const auto selectFirstRow = [&] {
        QTextCursor cells = table->cellAt(0, 0).firstCursorPosition();
        cells.setPosition(table->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
        component->pageView()->setTextCursor(cells);
    };
    for (const char16_t *name : {u"OnMenuEraseTableLines", u"OnMenuDrawTableLines"}) {
        selectFirstRow();
        const QString before = component->body()->toHtml();
        action(QString::fromUtf16(name))->trigger();
        // Only shows that the erase and draw items changed the HTML, not what they changed.
        EXPECT_NE(component->body()->toHtml(), before) << QString::fromUtf16(name).toStdString();
    }
    selectFirstRow();
    action(QStringLiteral("OnMenuMergeCells"))->trigger();
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
}

// Slot numbers skip the separators, which SeparatorClickDoesNothing covers. Where a slot has a
// prepare step, it runs before the "already so" check.
TEST_F(WiringTest, EveryToolbarSlotOfTheDocumentRunsItsCommand)
{
    struct Slot {
        int slot;
        std::function<void(WiringTest &)> prepare;
        std::function<bool(const WiringTest &)> done;
    };
    const auto dialog = [](const char *className) {
        return [className](const WiringTest &t) { return t.ranDialog(className); };
    };
    const auto aligned = [](int code) { return [code](const WiringTest &t) { return t.alignment() == code; }; };
    const auto position = [](QTextCharFormat::VerticalAlignment v) {
        return [v](const WiringTest &t) { return t.formatOfSelection().verticalAlignment() == v; };
    };
    // Slot 4 first puts 别的 on the clipboard so copying 乙丙 is visible.
    const Slot slots[] = {
        {0, {}, [](const WiringTest &t) { return t.askedForFile(QStringLiteral("病历模板")); }},
        {3, {}, [](const WiringTest &t) { return t.text() == QStringLiteral("甲丁"); }},
        {4, [](WiringTest &) { QGuiApplication::clipboard()->setText(QStringLiteral("别的")); },
         [](const WiringTest &) { return QGuiApplication::clipboard()->text() == QStringLiteral("乙丙"); }},
        {5, [](WiringTest &) { QGuiApplication::clipboard()->setText(QStringLiteral("粘贴")); },
         [](const WiringTest &t) { return t.text() == QStringLiteral("甲粘贴丁"); }},
        {7,
         [](WiringTest &t) {
             // Slot 7 needs an undone edit to redo. 重做 replaces 乙丙, giving 甲重做丁; undo returns to
             // 甲乙丙丁, and redo must bring 甲重做丁 back. Slot 8 undoes 撤销 the same way.
             t.component->DocInsertText(QStringLiteral("重做"));
             t.component->body()->undo();
         },
         [](const WiringTest &t) { return t.text() == QStringLiteral("甲重做丁"); }},
        {8, [](WiringTest &t) { t.component->DocInsertText(QStringLiteral("撤销")); },
         [](const WiringTest &t) { return t.text() == QStringLiteral("甲乙丙丁"); }},
        {10, {}, dialog("corvalen::doc::FontDialog")},
        {11, {}, [](const WiringTest &t) { return t.formatOfSelection().fontWeight() == QFont::Bold; }},
        {12, {}, dialog("corvalen::doc::ParagraphDialog")},
        {14, [](WiringTest &t) { QTextCursor c(t.component->body()); doc::applyAlignment(c, 2); }, aligned(0)},
        {15, {}, aligned(1)},
        {16, {}, aligned(2)},
        {17, {}, aligned(3)},
        {19, {}, dialog("QPrintDialog")},
        {20, {}, dialog("QPrintPreviewDialog")},
        {22, {}, dialog("corvalen::doc::FindReplaceDialog")},
        {23, {}, [](const WiringTest &t) { return t.component->pageView()->penMode(); }},
        {25, {}, position(QTextCharFormat::AlignSuperScript)},
        {26, {}, position(QTextCharFormat::AlignSubScript)},
        {27,
         [](WiringTest &t) { t.component->DocSetCharPosition(1); },
         position(QTextCharFormat::AlignNormal)},
        {28, {}, [](const WiringTest &t) {
             // The typeface slot must leave 仿宋 as the one family on the selection.
             return t.formatOfSelection().fontFamilies().toStringList() == QStringList{QStringLiteral("仿宋")};
         }},
    };
    for (const Slot &s : slots) {
        SCOPED_TRACE(s.slot);
        fresh(QStringLiteral("甲乙丙丁"));
        // The bold and typeface slots change this record, so it is reset to keep one slot's font
        // from reaching the next.
        values.documentFont = FontRecord{};
        if (s.prepare)
            s.prepare(*this);
        EXPECT_FALSE(s.done(*this)) << "already so before the click";
        QAction *button = window->toolbar()->slotAction(s.slot);
        // Enabled is asserted because trigger() on a disabled action does nothing.
        ASSERT_TRUE(button && button->isEnabled());
        button->trigger();
        EXPECT_TRUE(s.done(*this));
    }
}

TEST_F(WiringTest, GuardsReadTheDocumentAreaAndTheDischargedRadio)
{
    // With 单选框2 on, cut leaves the text alone while copy still works.
    radio(u"单选框2")->setChecked(true);
    action(QStringLiteral("OnMenuCut"))->trigger();
    EXPECT_EQ(text(), QStringLiteral("甲乙丙丁"));
    QGuiApplication::clipboard()->clear();
    action(QStringLiteral("OnMenuCopy"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("乙丙"));

    radio(u"单选框1")->setChecked(true);
    // With the document area hidden, cut from the menu and slot 4 from the toolbar both leave the
    // text unchanged.
    component->hide();
    action(QStringLiteral("OnMenuCut"))->trigger();
    window->OnToolbarButton(4);
    EXPECT_EQ(text(), QStringLiteral("甲乙丙丁"));
    window->OnToolbarButton(15); // alignment runs whatever the area shows
    EXPECT_EQ(alignment(), 1);
    // Open is refused with exactly one message and no file prompt.
    window->OnToolbarButton(0);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病历未打开，无法打开文件！")});
    EXPECT_FALSE(askedForFile(QStringLiteral("病历模板")));

    // Showing the area again lets cut through, so the hidden area is what blocked it above.
    component->show();
    action(QStringLiteral("OnMenuCut"))->trigger();
    EXPECT_EQ(text(), QStringLiteral("甲丁"));
}

TEST_F(WiringTest, SaveAsFromTheMenuWritesTheChosenNameWithEwd)
{
    // The chosen name has no extension, and the saved file must be abc.ewd with no plain abc
    // beside it.
    prompter.fileAnswers.push_back({true, run.file(QStringLiteral("abc")), 1});
    action(QStringLiteral("OnMenuSaveAs"))->trigger();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("文件保存成功！")});
    doc::EwdDocument saved;
    ASSERT_TRUE(doc::loadEwdFile(run.file(QStringLiteral("abc.ewd")), saved));
    EXPECT_EQ(saved.body()->toPlainText(), QStringLiteral("甲乙丙丁"));
    EXPECT_FALSE(QFile::exists(run.file(QStringLiteral("abc"))));
}

TEST_F(WiringTest, WatermarkItemIsCheckableClearAtFirstAndToggledOnlyByTheCommand)
{
    QAction *item = action(QStringLiteral("OnMenuWatermark"));
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());

    // Each trigger turns the check and the mark 病历取消 on or off together.
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(component->document().watermark().text, QStringLiteral("病历取消"));
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(component->document().watermark().text, QString());

    component->hide();
    item->trigger();
    EXPECT_FALSE(item->isChecked()) << "the mark stays while the document area is hidden";
    EXPECT_EQ(component->document().watermark().text, QString());
}

TEST_F(WiringTest, ZoomComboSetsTheChosenZoomAndTheCaptionNone)
{
    QComboBox *zoom = combo(u"组合框2");
    ASSERT_NE(zoom, nullptr);
    // A zoom of 115 matches none of the choices used below, so every change shows.
    component->DocSetZoom(115);
    // One choice sets the zoom once: no second handler on the combo sets it on its own.
    QList<int> zooms;
    // The connection records every zoomChanged emission. Exactly one value, 87, means the chosen
    // 87.5 arrives as 87 and is set once.
    QObject::connect(component->pageView(), &PageView::zoomChanged, component,
                     [&zooms](int percent) { zooms << percent; });
    zoom->addItem(QStringLiteral("87.5"));
    // activated is emitted only on user interaction, not by setCurrentIndex, so each choice emits
    // it by hand.
    zoom->setCurrentIndex(6);
    Q_EMIT zoom->activated(6);
    EXPECT_EQ(zooms, QList<int>{87});
    component->DocSetZoom(115);
    zoom->setCurrentIndex(0);
    // Index 0 leaves the zoom at 115, while index 1 sets 75 and index 5 sets 150, the last even
    // with the area hidden.
    Q_EMIT zoom->activated(0);
    EXPECT_EQ(component->DocGetZoom(), 115);
    zoom->setCurrentIndex(1);
    Q_EMIT zoom->activated(1);
    EXPECT_EQ(component->DocGetZoom(), 75);
    component->hide();
    zoom->setCurrentIndex(5);
    Q_EMIT zoom->activated(5);
    EXPECT_EQ(component->DocGetZoom(), 150);
}

TEST_F(WiringTest, ZoomComboTakesATypedValueOnEnterAndShowsEveryZoom)
{
    QComboBox *zoom = combo(u"组合框2");
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(zoom->lineEdit(), nullptr);
    struct Typed {
        const char *text;
        int zoom;
        const char *shown;
    };
    // 1000 is set and shown as 500. 80% keeps its percent sign in the combo while setting 80.
    for (const Typed &t : {Typed{"200", 200, "200"}, Typed{"80%", 80, "80%"}, Typed{"1000", 500, "500"},
                           Typed{"100", 100, "100"}}) {
        SCOPED_TRACE(t.text);
        zoom->lineEdit()->setText(QString::fromUtf8(t.text));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The value is taken only when Enter reaches the line edit.
        QApplication::sendEvent(zoom->lineEdit(), &enter);
        EXPECT_EQ(component->DocGetZoom(), t.zoom);
        EXPECT_EQ(zoom->currentText(), QString::fromUtf8(t.shown));
    }
    // Ctrl+wheel on the pages zooms by tens, and the combo follows.
    component->DocSetZoom(120);
    QWidget *vp = component->pageView()->viewport();
    const QPointF at(50, 50);
    // An angle delta of 120 is one notch, and one notch with Ctrl adds ten: 120 becomes 130.
    QWheelEvent wheel(at, vp->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &wheel);
    EXPECT_EQ(component->DocGetZoom(), 130);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("130"));
    // Three notches back take 130 to 100. At 100 reached by the wheel the combo shows 显示比例,
    // whereas a typed 100 stayed as "100".
    QWheelEvent back(at, vp->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &back);
    EXPECT_EQ(component->DocGetZoom(), 100);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("显示比例"));
}

TEST_F(WiringTest, BoldAndTypefaceButtonsPressAndReleaseTheBoldButton)
{
    Toolbar *bar = window->toolbar();
    // Only slot 11 is tracked as pressed. Slot 28 is checked never to stay pressed itself.
    const auto pressed = [bar] { return (bar->ToolbarState(11) & Toolbar::Pressed) != 0; };
    EXPECT_FALSE(pressed());

    bar->slotAction(11)->trigger();
    EXPECT_TRUE(pressed());
    // Bold also sets size 12 and family 仿宋_GB2312 in the stored font.
    EXPECT_EQ(values.documentFont, (FontRecord{true, 12, QStringLiteral("仿宋_GB2312")}));
    EXPECT_EQ(formatOfSelection().fontWeight(), QFont::Bold);

    // The typeface slot sets 仿宋 and clears bold, so button 11 comes up. A second press presses
    // button 11 again.
    bar->slotAction(28)->trigger();
    EXPECT_FALSE(pressed());
    EXPECT_FALSE(bar->ToolbarState(28) & Toolbar::Pressed);
    EXPECT_EQ(values.documentFont, (FontRecord{false, 12, QStringLiteral("仿宋")}));
    EXPECT_EQ(formatOfSelection().fontWeight(), QFont::Normal);
    EXPECT_EQ(formatOfSelection().fontFamilies().toStringList(), QStringList{QStringLiteral("仿宋")});

    bar->slotAction(28)->trigger();
    EXPECT_TRUE(pressed());
    EXPECT_FALSE(bar->ToolbarState(28) & Toolbar::Pressed);
}

TEST_F(WiringTest, SeparatorClickDoesNothing)
{
    const QString html = component->body()->toHtml();
    const FontRecord font = values.documentFont;
    // Every slot's state is taken before the clicks so any change to any button shows.
    std::array<int, Toolbar::kSlotCount> states{};
    for (int slot = 0; slot < Toolbar::kSlotCount; ++slot)
        states[static_cast<std::size_t>(slot)] = window->toolbar()->ToolbarState(slot);
    // These separator slots must leave the document, the font, the prompts, the dialogs and all
    // states as they were.
    for (int separator : {2, 6, 9, 13, 18, 21, 24, 29, 33})
        window->OnToolbarButton(separator);
    EXPECT_EQ(component->body()->toHtml(), html);
    EXPECT_EQ(values.documentFont, font);
    EXPECT_TRUE(prompter.calls.isEmpty());
    EXPECT_TRUE(dialogsRun.isEmpty());
    for (int slot = 0; slot < Toolbar::kSlotCount; ++slot)
        EXPECT_EQ(window->toolbar()->ToolbarState(slot), states[static_cast<std::size_t>(slot)]);
}

TEST_F(WiringTest, ChoosingAPrescriptionAsksAndInsertsAtTheCaret)
{
    QComboBox *prescriptions = combo(u"组合框3");
    ASSERT_NE(prescriptions, nullptr);
    const int index = prescriptions->findText(QStringLiteral("四妙丸"));
    ASSERT_GE(index, 0);
    // The caret goes to the end with no selection, so the prescription is added after 甲乙丙丁 instead
    // of replacing 乙丙.
    QTextCursor end(component->body());
    end.movePosition(QTextCursor::End);
    component->pageView()->setTextCursor(end);

    // The queued Ok answers the confirmation, and the text is inserted only after it.
    prompter.messageAnswers.push_back(Prompter::Answer::Ok);
    prescriptions->setCurrentIndex(index);
    Q_EMIT prescriptions->activated(index);

    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].text, QStringLiteral("确定将四妙丸插入到病历中。"));
    EXPECT_EQ(prompter.calls[0].title, QStringLiteral("插入药物"));
    EXPECT_EQ(text(), QStringLiteral("甲乙丙丁四妙丸  黄柏12g 苍术12g 川牛膝12g 薏苡仁30g\n    "
                                     "上方三剂，水煎，日一剂，分两次饭后温服。"));
    // After inserting, the combo goes back to its caption.
    EXPECT_EQ(prescriptions->currentText(), QStringLiteral("常用药物"));
}

TEST_F(WiringTest, TheCommonDialogIsOneControlOfTheWindow)
{
    const auto dialogs = window->findChildren<CommonFileDialog *>(QStringLiteral("通用对话框1"));
    ASSERT_EQ(dialogs.size(), 1);
    // The folder set on the window's single 通用对话框1 must reach the open prompt.
    dialogs[0]->settings.initialFolder = run.file(QStringLiteral("病历库"));
    action(QStringLiteral("OnMenuOpen"))->trigger();
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].dialog.initialFolder, run.file(QStringLiteral("病历库")));
}

TEST_F(WiringTest, OpenedFileIsSavedIntoTheCurrentTabsRecord)
{
    // An in-hospital patient of the signed-in doctor with an admission record.
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, run.file(QStringLiteral("库.mdb")), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("在院病人")), 1);
        // The date-part and month-part columns are derived from this same admission time.
        const QDateTime admitted(QDate(2008, 3, 5), QTime(15, 20));
        DbAddNew(set);
        DbWriteInt(set, QStringLiteral("住院号"), 305);
        DbWriteText(set, QStringLiteral("姓名"), QStringLiteral("王芳"));
        DbWriteText(set, QStringLiteral("性别"), QStringLiteral("女"));
        DbWriteInt(set, QStringLiteral("年龄"), 40);
        DbWriteText(set, QStringLiteral("住址"), QStringLiteral("城关镇"));
        DbWriteText(set, QStringLiteral("诊断"), QStringLiteral("骨折"));
        DbWriteDateTime(set, QStringLiteral("入院日期"), admitted);
        DbWriteText(set, QStringLiteral("日期部分"), DatePartText(admitted));
        DbWriteText(set, QStringLiteral("月部分"), MonthPartText(admitted));
        DbWriteInt(set, QStringLiteral("床号"), 3);
        DbWriteText(set, QStringLiteral("主管医生"), QStringLiteral("张医生"));
        ASSERT_EQ(DbUpdate(set), 1);
    }
    // Selecting the patient loads this file, as the assertion after the tree selection shows.
    const QString admission = run.file(QStringLiteral("病历库/王芳305住院病历.ewd"));
    const QString other = run.file(QStringLiteral("别处.ewd"));
    for (const auto &[path, content] : {std::pair{admission, QStringLiteral("王芳的住院病历")},
                                        std::pair{other, QStringLiteral("别处的文件")}}) {
        doc::EwdDocument document;
        QTextCursor(document.body()).insertText(content);
        ASSERT_TRUE(doc::saveEwdFile(path, document));
    }
    // The area is hidden first and the list reloaded, so the text check below shows that selecting
    // the row showed the record.
    component->hide();
    radio(u"单选框1")->click();
    auto *tree = window->findChild<QTreeView *>(QStringLiteral("病人列表框"));
    ASSERT_EQ(window->patientListModel()->rowCount(), 1);
    tree->setCurrentIndex(window->patientListModel()->index(0, 0));
    ASSERT_EQ(text(), QStringLiteral("王芳的住院病历"));

    prompter.clear();
    // Opening a file from elsewhere replaces the text but leaves the tab caption as 住院病历. Saving
    // then writes into the admission file rather than back to 别处.ewd.
    prompter.fileAnswers.push_back({true, other, 0});
    action(QStringLiteral("OnMenuOpen"))->trigger();
    EXPECT_EQ(text(), QStringLiteral("别处的文件"));
    EXPECT_EQ(window->recordTabs()->TabsGetCaption(0), QStringLiteral("住院病历"));

    action(QStringLiteral("OnMenuSave"))->trigger();
    doc::EwdDocument saved;
    ASSERT_TRUE(doc::loadEwdFile(admission, saved));
    EXPECT_EQ(saved.body()->toPlainText(), QStringLiteral("别处的文件"));
}

} // namespace
