// The document editing commands and the toolbar's own commands on a real document component: which
// command acts in which state of the window (one table), the file commands on real files, the
// watermark, the zoom, the bold and typeface buttons, and the common prescriptions on an installed
// run directory.
#include "documentcommands.h"

#include "database.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "pageview.h"
#include "prescriptions.h"
#include "programvalues.h"
#include "scriptedprompter.h"
#include "testrundir.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>

using namespace corvalen;
using corvalen::doc::DocumentComponent;
using corvalen::doc::PageView;
using corvalen::test::ScriptedPrompter;
using corvalen::test::TestRunDir;

namespace {

/** A component inside a window that is never shown: it counts as shown until it is hidden. */
struct Bench {
    // The component is parented to window before the commands are built, because context() hands
    // DocumentCommands this component pointer together with the bench's controls.
    void setUp()
    {
        component = new DocumentComponent(&prompter, &window);
        component->resize(800, 600);
        // Every dialog the component would run is recorded by class name and rejected at once.
        // Commands that open a modal dialog therefore return without blocking, and the guard cases
        // can check which dialog was asked for.
        component->setDialogRunner([this](QDialog &dialog) {
            dialogsRun << QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Rejected);
        });
        watermark.setCheckable(true);
        zoomCombo.setEditable(true);
        // Item 0 is the caption 显示比例, not a number. ZoomTexts shows that choosing it leaves the
        // zoom as it was.
        zoomCombo.addItems({QStringLiteral("显示比例"), QStringLiteral("75"), QStringLiteral("100"),
                            QStringLiteral("115"), QStringLiteral("125"), QStringLiteral("150")});

        commands = std::make_unique<DocumentCommands>(context());
    }

    /** Every part the commands require, on this bench's controls. */
    DocumentCommandContext context()
    {
        // documentShown and dischargedListShown are read when a command runs. A test may therefore
        // hide the component or set discharged after the commands are built.
        DocumentCommandContext context;
        context.component = component;
        context.prompter = &prompter;
        context.parent = &window;
        context.documentShown = [this] { return !component->isHidden(); };
        context.dischargedListShown = [this] { return discharged; };
        context.watermarkItem = &watermark;
        context.zoomCombo = &zoomCombo;
        context.values = &values;
        // boldPressed starts empty, so a test can tell whether the command reported the button
        // state at all.
        context.setBoldButtonPressed = [this](bool pressed) { boldPressed = pressed; };
        context.fileDialog = &fileDialog;
        return context;
    }

    QTextDocument *body() const { return component->body(); }
    QString text() const { return body()->toPlainText(); }
    // Inserts at the start of the body. The cursor, now after the inserted text, becomes the
    // view's caret.
    void write(const QString &text)
    {
        QTextCursor c(body());
        c.insertText(text);
        component->pageView()->setTextCursor(c);
    }
    // Positions are character offsets into the body; select(1, 3) on 甲乙丙丁 selects 乙丙.
    void select(int start, int end)
    {
        QTextCursor c(body());
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        component->pageView()->setTextCursor(c);
    }
    /** "甲乙丙丁", then a 2 × 2 table whose first row is selected. */
    QTextTable *tableWithFirstRowSelected()
    {
        // The table goes after the text. The selection runs from cell (0, 0) to the first position
        // of cell (0, 1), which covers the first row.
        write(QStringLiteral("甲乙丙丁"));
        QTextCursor c(body());
        c.movePosition(QTextCursor::End);
        QTextTable *table = c.insertTable(2, 2, doc::standardTableFormat(2));
        QTextCursor cells = table->cellAt(0, 0).firstCursorPosition();
        cells.setPosition(table->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
        component->pageView()->setTextCursor(cells);
        return table;
    }
    QString file(const QString &name) const { return dir.file(name); }
    void writeEwd(const QString &path, const QString &content)
    {
        doc::EwdDocument document;
        QTextCursor(document.body()).insertText(content);
        // Stopping here only returns from this helper; the calling test carries on.
        ASSERT_TRUE(doc::saveEwdFile(path, document)) << path.toStdString();
    }

    TestRunDir dir;
    ScriptedPrompter prompter;
    QWidget window;
    DocumentComponent *component = nullptr;
    QAction watermark{QStringLiteral("水印")};
    QComboBox zoomCombo;
    ProgramValues values;
    CommonFileDialog fileDialog;
    bool discharged = false;
    std::optional<bool> boldPressed;
    QStringList dialogsRun;
    std::unique_ptr<DocumentCommands> commands;
    // Holds HTML captured by a prepare step, so acted can tell whether the command changed the
    // document.
    QString preparedHtml;
};

class CommandsTest : public ::testing::Test, public Bench {
protected:
    // Bench holds no gtest state; this fixture only runs its setUp before each test.
    void SetUp() override { setUp(); }
};

// ---------------------------------------------------------------------------------------------
// Guards: every command in every state of the window

enum class Guard { None, Shown, Editable };

// prepare runs first, act runs the command and acted reports whether its effect shows. guard names
// the window states in which the effect must show.
struct GuardCase {
    const char *name;
    Guard guard;
    std::function<void(Bench &)> prepare;
    std::function<void(DocumentCommands &)> act;
    std::function<bool(Bench &)> acted;
};

// EditableList: shown and not discharged. DischargedList: shown with the discharged flag set.
// DocumentHidden: component hidden, flag clear.
enum class WindowState { EditableList, DischargedList, DocumentHidden };

// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const GuardCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(WindowState state, std::ostream *os) { *os << static_cast<int>(state); }

class GuardTest : public CommandsTest,
                  public ::testing::WithParamInterface<std::tuple<GuardCase, WindowState>> {};

bool RanDialog(Bench &t, const char *className)
{
    return t.dialogsRun.contains(QString::fromLatin1(className));
}

/** The character format of the character at `position`. */
QTextCharFormat FormatAt(QTextDocument *document, int position)
{
    // A cursor's charFormat is the format of the character before it, so position + 1 reads the
    // character at position.
    QTextCursor c(document);
    c.setPosition(position + 1);
    return c.charFormat();
}

int FirstBlockAlignment(Bench &t)
{
    return doc::alignmentCode(t.body()->firstBlock().blockFormat());
}

// The prepare step first sets alignment (code + 1) % 5, e.g. code 4 starts from 0, so the check
// passes only if the command changed the alignment.
GuardCase AlignCase(const char *name, int code)
{
    return {name, Guard::None,
            [code](Bench &t) {
                t.write(QStringLiteral("甲乙丙丁"));
                QTextCursor c(t.body());
                // A cursor at the start of the document lies in the first block, the one
                // FirstBlockAlignment reads.
                doc::applyAlignment(c, (code + 1) % 5);
            },
            [code](DocumentCommands &c) { c.OnMenuAlign(code); },
            [code](Bench &t) { return FirstBlockAlignment(t) == code; }};
}

GuardCase CharPositionCase(const char *name, int code, QTextCharFormat::VerticalAlignment expected)
{
    return {name, Guard::None,
            [code](Bench &t) {
                t.write(QStringLiteral("甲乙丙丁"));
                QTextCursor c(t.body());
                c.setPosition(1);
                c.setPosition(3, QTextCursor::KeepAnchor);
                QTextCharFormat start;
                // The selection starts in the opposite state: superscript when the command must
                // restore normal (code 0), normal otherwise. A command that does nothing then
                // fails.
                start.setVerticalAlignment(code == 0 ? QTextCharFormat::AlignSuperScript
                                                     : QTextCharFormat::AlignNormal);
                c.mergeCharFormat(start);
                // The caret must carry the selection, since the command works on the view's
                // cursor, not on c.
                t.select(1, 3);
            },
            [code](DocumentCommands &c) { c.ToolbarCharPosition(code); },
            [expected](Bench &t) {
                return FormatAt(t.body(), 1).verticalAlignment() == expected;
            }};
}

/** The first character of the selected "乙丙" came out bold in the face. */
GuardCase BoldCase(const char *name, bool typeface)
{
    return {name, Guard::None,
            [](Bench &t) {
                t.write(QStringLiteral("甲乙丙丁"));
                t.select(1, 3);
            },
            [typeface](DocumentCommands &c) { typeface ? c.ToolbarTypeface() : c.ToolbarBold(); },
            [typeface](Bench &t) {
                const QTextCharFormat f = FormatAt(t.body(), 1);
                // Both buttons make the text bold at 12 points; only the family differs.
                return f.fontWeight() == QFont::Bold && f.fontPointSize() == 12
                       && f.fontFamilies().toStringList()
                              == QStringList{typeface ? kTypefaceFace : kBoldFace};
            }};
}

// Each case runs in all three window states, crossed by INSTANTIATE_TEST_SUITE_P below.
const GuardCase guardCases[] = {
    {"Open", Guard::Shown,
     [](Bench &t) {
         // Text is written first so acted can tell the opened file's text apart from what was
         // there.
         t.write(QStringLiteral("原来的病历"));
         const QString path = t.dir.file(QStringLiteral("打开.ewd"));
         doc::EwdDocument opened;
         QTextCursor(opened.body()).insertText(QStringLiteral("打开的文件"));
         ASSERT_TRUE(doc::saveEwdFile(path, opened));
         // The answer is queued before the command. If the guard blocks, no dialog consumes it and
         // the body keeps 原来的病历.
         t.prompter.fileAnswers.push_back({true, path, 0});
     },
     [](DocumentCommands &c) { c.OnMenuOpen(); },
     [](Bench &t) { return t.text() == QStringLiteral("打开的文件"); }},
    {"SaveAs", Guard::Shown,
     [](Bench &t) {
         auto &a = t;
         // The chosen name has no extension; acted looks for 副本.ewd, which relies on save-as
         // appending .ewd.
         a.prompter.fileAnswers.push_back({true, a.dir.file(QStringLiteral("副本")), 0});
     },
     [](DocumentCommands &c) { c.OnMenuSaveAs(); },
     [](Bench &t) {
         return QFile::exists(t.dir.file(QStringLiteral("副本.ewd")));
     }},
    {"PageSetup", Guard::Editable, {}, [](DocumentCommands &c) { c.OnMenuPageSetup(); },
     [](Bench &t) { return RanDialog(t, "corvalen::doc::PageSetupDialog"); }},
    {"PrintSetup", Guard::Shown, {}, [](DocumentCommands &c) { c.OnMenuPrintSetup(); },
     [](Bench &t) { return RanDialog(t, "QPrintDialog"); }},
    {"Print", Guard::Shown, {}, [](DocumentCommands &c) { c.OnMenuPrint(); },
     [](Bench &t) { return RanDialog(t, "QPrintDialog"); }},
    {"PrintPreview", Guard::Shown, {}, [](DocumentCommands &c) { c.OnMenuPrintPreview(); },
     [](Bench &t) { return RanDialog(t, "QPrintPreviewDialog"); }},
    {"Watermark", Guard::Shown, {}, [](DocumentCommands &c) { c.OnMenuWatermark(); },
     [](Bench &t) {
         // Only shown counts for the watermark, so it is set on a discharged record too.
         return t.component->document().watermark().text
                == kWatermarkText;
     }},
    {"Replace", Guard::Shown, {}, [](DocumentCommands &c) { c.OnMenuReplace(); },
     [](Bench &t) { return RanDialog(t, "corvalen::doc::FindReplaceDialog"); }},
    {"Cut", Guard::Editable,
     [](Bench &t) {
         t.write(QStringLiteral("甲乙丙丁"));
         t.select(1, 3);
     },
     [](DocumentCommands &c) { c.OnMenuCut(); },
     [](Bench &t) { return t.text() == QStringLiteral("甲丁"); }},
    {"Copy", Guard::Shown,
     [](Bench &t) {
         // The clipboard holds other text first, so a copy that never ran leaves 别的 and fails the
         // check.
         QGuiApplication::clipboard()->setText(QStringLiteral("别的"));
         t.write(QStringLiteral("甲乙丙丁"));
         t.select(1, 3);
     },
     [](DocumentCommands &c) { c.OnMenuCopy(); },
     [](Bench &) { return QGuiApplication::clipboard()->text() == QStringLiteral("乙丙"); }},
    {"Paste", Guard::Editable,
     [](Bench &t) {
         // Paste goes in at the caret that write left after 甲.
         t.write(QStringLiteral("甲"));
         QGuiApplication::clipboard()->setText(QStringLiteral("粘贴的字"));
     },
     [](DocumentCommands &c) { c.OnMenuPaste(); },
     [](Bench &t) { return t.text() == QStringLiteral("甲粘贴的字"); }},
    {"InsertHeader", Guard::Editable,
     [](Bench &t) {
         // The header is non-empty beforehand, so an emptied header together with the Header edit
         // area shows the command ran.
         t.component->document().setHeaderText(
             QStringLiteral("                                仁和医院病历续页\r\n 姓名：张三"), 0);
     },
     [](DocumentCommands &c) { c.OnMenuInsertHeader(); },
     [](Bench &t) {
         auto &a = t;
         return a.component->document().header()->toPlainText().isEmpty()
                && a.component->pageView()->editArea() == PageView::Header;
     }},
    {"InsertFooter", Guard::Editable,
     [](Bench &t) {
         // Same idea for the footer: the preset text must be gone and the footer area entered.
         t.component->document().setFooterText(QStringLiteral("第一页"), 1);
     },
     [](DocumentCommands &c) { c.OnMenuInsertFooter(); },
     [](Bench &t) {
         auto &a = t;
         return a.component->document().footer()->toPlainText().isEmpty()
                && a.component->pageView()->editArea() == PageView::Footer;
     }},
    {"InsertPageNumber", Guard::Editable, {}, [](DocumentCommands &c) { c.OnMenuInsertPageNumber(); },
     [](Bench &t) { return t.text().contains(QChar::ObjectReplacementCharacter); }},
    {"InsertDate", Guard::Editable, {}, [](DocumentCommands &c) { c.OnMenuInsertDate(); },
     [](Bench &t) {
         // The body is empty, so its whole text must equal today's date in that form.
         return t.text() == QDate::currentDate().toString(QStringLiteral("yyyy年M月d日"));
     }},
    {"InsertSymbol", Guard::Editable, {}, [](DocumentCommands &c) { c.OnMenuInsertSymbol(); },
     [](Bench &t) { return RanDialog(t, "corvalen::doc::SymbolDialog"); }},
    {"InsertPicture", Guard::Editable, {}, [](DocumentCommands &c) { c.OnMenuInsertPicture(); },
     [](Bench &t) {
         // Picture insertion is seen through the open-file call titled 插入图片 that the command
         // makes.
         for (const auto &call : t.prompter.calls)
             if (call.kind == ScriptedPrompter::Call::OpenFile && call.title == QStringLiteral("插入图片"))
                 return true;
         return false;
     }},
    {"InsertTable", Guard::Editable, {}, [](DocumentCommands &c) { c.OnMenuInsertTable(); },
     [](Bench &t) { return RanDialog(t, "corvalen::doc::TableDialog"); }},
    {"DrawTableLines", Guard::Editable,
     [](Bench &t) {
         // The first row's lines are erased before the HTML is captured, so drawing them must
         // change the HTML.
         QTextTable *table = t.tableWithFirstRowSelected();
         QTextCursor c = table->cellAt(0, 0).firstCursorPosition();
         c.setPosition(table->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
         doc::eraseTableLines(c);
         t.preparedHtml = t.body()->toHtml();
     },
     [](DocumentCommands &c) { c.OnMenuDrawTableLines(); },
     [](Bench &t) {
         return t.body()->toHtml() != t.preparedHtml;
     }},
    {"EraseTableLines", Guard::Editable,
     [](Bench &t) {
         // Erasing starts from a standard table, so any erase changes the HTML.
         t.tableWithFirstRowSelected();
         t.preparedHtml = t.body()->toHtml();
     },
     [](DocumentCommands &c) { c.OnMenuEraseTableLines(); },
     [](Bench &t) {
         return t.body()->toHtml() != t.preparedHtml;
     }},
    {"MergeCells", Guard::Editable, [](Bench &t) { t.tableWithFirstRowSelected(); },
     [](DocumentCommands &c) { c.OnMenuMergeCells(); },
     [](Bench &t) {
         // The document keeps a block after a table at its end, so stepping back one character
         // from the end lands in the last cell, and currentTable() finds the table.
         QTextCursor c(t.body());
         c.movePosition(QTextCursor::End);
         c.movePosition(QTextCursor::PreviousCharacter);
         QTextTable *table = c.currentTable();
         // Merging the selected first row leaves cell (0, 0) spanning both columns.
         return table && table->cellAt(0, 0).columnSpan() == 2;
     }},
    {"Font", Guard::Editable, {}, [](DocumentCommands &c) { c.OnMenuFont(); },
     [](Bench &t) { return RanDialog(t, "corvalen::doc::FontDialog"); }},
    {"Paragraph", Guard::Editable, {}, [](DocumentCommands &c) { c.OnMenuParagraph(); },
     [](Bench &t) { return RanDialog(t, "corvalen::doc::ParagraphDialog"); }},
    AlignCase("AlignLeft", 0),
    AlignCase("AlignCentre", 1),
    AlignCase("AlignRight", 2),
    AlignCase("AlignJustify", 3),
    AlignCase("AlignDistribute", 4),
    {"Pen", Guard::None, {}, [](DocumentCommands &c) { c.OnMenuPen(); },
     [](Bench &t) { return t.component->pageView()->penMode(); }},
    {"Zoom", Guard::None,
     [](Bench &t) { t.zoomCombo.setCurrentIndex(1); },
     [](DocumentCommands &c) { c.OnZoomChosen(); },
     [](Bench &t) { return t.component->DocGetZoom() == 75; }},
    // toolbar
    {"ToolbarRedo", Guard::Shown,
     [](Bench &t) {
         // Inserting and then undoing leaves an empty body with a redo pending. The Shown guard
         // lets it run on the discharged list too.
         t.component->DocInsertText(QStringLiteral("重做"));
         t.body()->undo();
     },
     [](DocumentCommands &c) { c.ToolbarRedo(); },
     [](Bench &t) { return t.text() == QStringLiteral("重做"); }},
    {"ToolbarUndo", Guard::Editable,
     [](Bench &t) { t.component->DocInsertText(QStringLiteral("撤销我")); },
     [](DocumentCommands &c) { c.ToolbarUndo(); },
     [](Bench &t) { return t.text().isEmpty(); }},
    CharPositionCase("Superscript", 1, QTextCharFormat::AlignSuperScript),
    CharPositionCase("Subscript", 2, QTextCharFormat::AlignSubScript),
    CharPositionCase("Normal", 0, QTextCharFormat::AlignNormal),
    BoldCase("Bold", false),
    BoldCase("Typeface", true),
};

TEST_P(GuardTest, ActsExactlyWhenItsGuardHolds)
{
    const auto &[command, state] = GetParam();
    // Prepare runs before the state is applied, so the setup is the same in all three states.
    if (command.prepare)
        command.prepare(*this);
    if (state == WindowState::DocumentHidden)
        component->hide();
    discharged = state == WindowState::DischargedList;
    // For example, a Shown command in DischargedList is expected to act, an Editable one there is
    // not, and a None command acts even in DocumentHidden.
    const bool expected = command.guard == Guard::None
                          || (command.guard == Guard::Shown && state != WindowState::DocumentHidden)
                          || (command.guard == Guard::Editable && state == WindowState::EditableList);

    command.act(*commands);
    EXPECT_EQ(command.acted(*this), expected) << command.name;
    // Open is left out because, with the document hidden, it tells 病历未打开，无法打开文件！ instead of ending
    // silently.
    if (!expected && std::string(command.name) != "Open") {
        EXPECT_TRUE(prompter.messages().isEmpty()) << "a failing guard ends silently";
    }
}

std::string GuardCaseName(const ::testing::TestParamInfo<std::tuple<GuardCase, WindowState>> &info)
{
    // Indexed by the WindowState value, in declaration order, giving names such as Cut_Discharged.
    static const char *const states[] = {"Editable", "Discharged", "Hidden"};
    return std::string(std::get<0>(info.param).name) + "_"
           + states[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, GuardTest,
    ::testing::Combine(::testing::ValuesIn(guardCases),
                       ::testing::Values(WindowState::EditableList, WindowState::DischargedList,
                                         WindowState::DocumentHidden)),
    GuardCaseName);

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(CommandsTest, OpenWithTheDocumentAreaHiddenSaysSoAndShowsNoDialog)
{
    component->hide();
    commands->OnMenuOpen();
    // Only one call, a plain message with no title, no icon and an OK button; no file dialog is
    // shown.
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].kind, ScriptedPrompter::Call::Message);
    EXPECT_EQ(prompter.calls[0].text, QStringLiteral("病历未打开，无法打开文件！"));
    EXPECT_EQ(prompter.calls[0].title, QString());
    EXPECT_EQ(prompter.calls[0].icon, Prompter::Icon::None);
    EXPECT_EQ(prompter.calls[0].buttons, Prompter::Buttons::Ok);
}

TEST_F(CommandsTest, OpenSetsFilterAndTitleKeepsTheInitialFolderAndTheModifiedFlag)
{
    // The initial folder is preset; opening must pass it to the dialog unchanged.
    fileDialog.settings.initialFolder = file(QStringLiteral("病历库"));
    writeEwd(file(QStringLiteral("病历库/其他.ewd")), QStringLiteral("其他病人的病历"));
    write(QStringLiteral("本病人"));
    // The modified flag is set before opening another file and must still be set afterwards.
    component->DocSetModified(true);
    prompter.fileAnswers.push_back({true, file(QStringLiteral("病历库/其他.ewd")), 0});

    commands->OnMenuOpen();

    ASSERT_EQ(prompter.calls.size(), 1);
    const ScriptedPrompter::Call &call = prompter.calls[0];
    EXPECT_EQ(call.kind, ScriptedPrompter::Call::OpenFile);
    // The filter is written as description|pattern pairs.
    EXPECT_EQ(call.dialog.filter, QStringLiteral("病历(*.ewd)|*.ewd|病历(*.doc)|*.doc|文件(*.txt)|*.txt"));
    EXPECT_EQ(call.dialog.title, QStringLiteral("病历模板"));
    EXPECT_EQ(call.dialog.initialFolder, file(QStringLiteral("病历库")));
    EXPECT_EQ(text(), QStringLiteral("其他病人的病历"));
    EXPECT_TRUE(component->isModified());
    EXPECT_EQ(fileDialog.mode, CommonFileDialog::Mode::Open);
}

TEST_F(CommandsTest, CancelledFileDialogsChangeNothing)
{
    write(QStringLiteral("原文"));
    // No file answer is queued; the test treats both dialogs as cancelled, with no text change, no
    // message and no file written.
    commands->OnMenuOpen();
    commands->OnMenuSaveAs();
    EXPECT_EQ(text(), QStringLiteral("原文"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.ewd")}, QDir::Files).isEmpty());
}

struct SaveAsCase {
    const char *name;
    // chosen is the name typed, filterIndex the filter picked, and written the one file that must
    // appear.
    QString chosen;   // relative to the run directory
    int filterIndex;
    QString written;  // the one file that appears
};

class SaveAsTest : public CommandsTest, public ::testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAsTest, AlwaysAppendsEwdAndReportsTheWrite)
{
    const SaveAsCase &c = GetParam();
    // A subfolder keeps the written files apart from the installed ones.
    QDir(dir.path()).mkdir(QStringLiteral("另存"));
    // When the chosen name already ends in .ewd, a file by that name is written first, to show
    // that it is left untouched.
    if (c.chosen.endsWith(QStringLiteral(".ewd")))
        writeEwd(file(QStringLiteral("另存/") + c.chosen), QStringLiteral("旧文件"));
    write(QStringLiteral("出院记录正文"));
    component->DocSetModified(true);
    prompter.fileAnswers.push_back({true, file(QStringLiteral("另存/") + c.chosen), c.filterIndex});

    commands->OnMenuSaveAs();

    // Exactly two calls: the save dialog, then the success message.
    ASSERT_EQ(prompter.calls.size(), 2);
    EXPECT_EQ(prompter.calls[0].kind, ScriptedPrompter::Call::SaveFile);
    EXPECT_EQ(prompter.calls[0].dialog.filter, QStringLiteral("病历(*.ewd)|*.ewd|OST文件|*.ost"));
    EXPECT_EQ(prompter.calls[0].dialog.title, QStringLiteral("另存为"));
    EXPECT_EQ(prompter.calls[1].text, QStringLiteral("文件保存成功！"));
    EXPECT_EQ(prompter.calls[1].icon, Prompter::Icon::None);
    // A successful save clears the modified flag.
    EXPECT_FALSE(component->isModified());

    doc::EwdDocument saved;
    ASSERT_TRUE(doc::loadEwdFile(file(QStringLiteral("另存/") + c.written), saved));
    EXPECT_EQ(saved.body()->toPlainText(), QStringLiteral("出院记录正文"));
    if (c.chosen.endsWith(QStringLiteral(".ewd"))) {
        doc::EwdDocument old;
        ASSERT_TRUE(doc::loadEwdFile(file(QStringLiteral("另存/") + c.chosen), old));
        EXPECT_EQ(old.body()->toPlainText(), QStringLiteral("旧文件")) << "the chosen file stays";
    }
}

// Worked names: abc gives abc.ewd, abc.ewd gives abc.ewd.ewd, and abc.ost gives abc.ost.ewd.
// Picking filter 1 does not change the appended extension.
INSTANTIATE_TEST_SUITE_P(Names, SaveAsTest,
                         ::testing::Values(SaveAsCase{"Typed", QStringLiteral("abc"), 0, QStringLiteral("abc.ewd")},
                                           SaveAsCase{"ExistingEwd", QStringLiteral("abc.ewd"), 0,
                                                      QStringLiteral("abc.ewd.ewd")},
                                           SaveAsCase{"OstFilter", QStringLiteral("abc"), 1,
                                                      QStringLiteral("abc.ewd")},
                                           SaveAsCase{"OstName", QStringLiteral("abc.ost"), 1,
                                                      QStringLiteral("abc.ost.ewd")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommandsTest, SaveAsAFolderThatCannotBeWrittenSaysSoAndKeepsTheChanges)
{
    write(QStringLiteral("正文"));
    component->DocSetModified(true);
    // The folder does not exist, so the write fails. saveFailed is told, and the modified flag
    // stays set.
    prompter.fileAnswers.push_back({true, file(QStringLiteral("没有的文件夹/abc")), 0});

    commands->OnMenuSaveAs();

    EXPECT_EQ(prompter.messages(), QStringList{doc::ewdtext::saveFailed});
    EXPECT_FALSE(prompter.messages().contains(QStringLiteral("文件保存成功！")));
    EXPECT_TRUE(component->isModified());
}

TEST_F(CommandsTest, SaveAsARefusedFolderWritesNothing)
{
    write(QStringLiteral("正文"));
    // A copy of the bench context whose mayWriteTo refuses every path, given to separate commands.
    DocumentCommandContext refusingContext = context();
    refusingContext.mayWriteTo = [](const QString &) { return false; };
    DocumentCommands refusing(std::move(refusingContext));
    prompter.fileAnswers.push_back({true, file(QStringLiteral("abc")), 0});

    refusing.OnMenuSaveAs();

    EXPECT_FALSE(QFile::exists(file(QStringLiteral("abc.ewd"))));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("示例病例的文件不能改写，请把病历另存到其他文件夹。")});
}

TEST_F(CommandsTest, TheCommonDialogKeepsItsSettingsBetweenCommands)
{
    // A later command (open from the record library) sets the folder; 打开 keeps it, 另存为 too.
    fileDialog.settings.initialFolder = file(QStringLiteral("病历模板"));
    // Neither dialog gets an answer, but each call still records the dialog settings it was shown
    // with.
    commands->OnMenuSaveAs();
    commands->OnMenuOpen();
    ASSERT_EQ(prompter.calls.size(), 2);
    EXPECT_EQ(prompter.calls[0].kind, ScriptedPrompter::Call::SaveFile);
    EXPECT_EQ(prompter.calls[1].kind, ScriptedPrompter::Call::OpenFile);
    for (const auto &call : prompter.calls)
        EXPECT_EQ(call.dialog.initialFolder, file(QStringLiteral("病历模板")));
    // 打开 leaves its own title 病历模板 in the shared settings.
    EXPECT_EQ(fileDialog.settings.title, QStringLiteral("病历模板"));
}

// ---------------------------------------------------------------------------------------------
// Watermark and zoom

TEST_F(CommandsTest, WatermarkTwiceEndsClearWithNoText)
{
    // The first press checks the item and sets every watermark field.
    commands->OnMenuWatermark();
    EXPECT_TRUE(watermark.isChecked());
    const doc::Watermark on = component->document().watermark();
    EXPECT_EQ(on.text, QStringLiteral("病历取消"));
    EXPECT_EQ(on.font, (FontRecord{false, 120, QStringLiteral("楷体_GB2312")}));
    // Both the stored integer colour and the QColor it converts to are checked.
    EXPECT_EQ(on.colour, 8429696u);
    EXPECT_EQ(on.qcolor(), QColor(128, 160, 128));
    EXPECT_FALSE(on.option);

    // The second press unchecks the item and clears the text.
    commands->OnMenuWatermark();
    EXPECT_FALSE(watermark.isChecked());
    EXPECT_EQ(component->document().watermark().text, QString());
}

TEST_F(CommandsTest, WatermarkMarksARecordOfTheDischargedListThatStaysReadOnly)
{
    // As the discharged list leaves the component: nothing may change the record's text.
    write(QStringLiteral("出院病人的病历"));
    // Editable level 0 makes the record read-only. Toggling the watermark must not change that, so
    // the insert below is refused.
    component->setEditable(0);
    discharged = true;
    commands->OnMenuWatermark();
    EXPECT_TRUE(watermark.isChecked());
    EXPECT_EQ(component->document().watermark().text, QStringLiteral("病历取消"));
    EXPECT_EQ(component->editable(), 0);
    component->DocInsertText(QStringLiteral("改"));
    EXPECT_EQ(text(), QStringLiteral("出院病人的病历"));
    commands->OnMenuWatermark();
    EXPECT_FALSE(watermark.isChecked());
    EXPECT_EQ(component->document().watermark().text, QString());
    EXPECT_EQ(component->editable(), 0);
}

TEST_F(CommandsTest, WatermarkWithTheDocumentAreaHiddenKeepsTheCheckMark)
{
    // With the document hidden the command does nothing: the check mark stays as it was set, and
    // no watermark appears.
    watermark.setChecked(true);
    component->hide();
    commands->OnMenuWatermark();
    EXPECT_TRUE(watermark.isChecked());
    EXPECT_EQ(component->document().watermark().text, QString());
}

TEST_F(CommandsTest, ZoomTexts)
{
    const struct {
        QString text;
        // Worked values: "87.9" gives 87 and "80%" gives 80. The caption, 大 and empty text leave
        // 115.
        int zoom; // after the command, starting from 115
    } cases[] = {
        {QStringLiteral("显示比例"), 115}, {QStringLiteral("75"), 75}, {QStringLiteral("150"), 150},
        {QStringLiteral("87.9"), 87},    {QStringLiteral("80%"), 80}, {QStringLiteral("大"), 115},
        {QString(), 115},
    };
    for (const auto &c : cases) {
        // Reset to 115 for each case, so text that is not applied reads back as 115.
        component->DocSetZoom(115);
        zoomCombo.setEditText(c.text);
        commands->OnZoomChosen();
        EXPECT_EQ(component->DocGetZoom(), c.zoom) << c.text.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Bold and typeface buttons

TEST_F(CommandsTest, BoldAndTypefaceShareOneFlagAndTheBoldButtonsLook)
{
    const struct {
        bool typeface;
        bool bold;
        QString face;
    } clicks[] = {
        {false, true, kBoldFace},      // 加粗: bold on, pressed
        {false, false, kBoldFace},     // 加粗 again: off, released
        {true, true, kTypefaceFace},   // 宋体 first: bold on, 加粗 pressed
        {false, false, kBoldFace},     // 加粗 after 宋体: off
        {false, true, kBoldFace},
        {true, false, kTypefaceFace},  // 宋体 after 加粗: off, released
    };
    // The shared font starts not bold.
    EXPECT_FALSE(values.documentFont.bold);
    write(QStringLiteral("起"));
    for (const auto &click : clicks) {
        // Both buttons flip the one bold flag in values.documentFont, and each sets its own face.
        // For example, in the third row 宋体 turns bold back on with kTypefaceFace.
        click.typeface ? commands->ToolbarTypeface() : commands->ToolbarBold();
        EXPECT_EQ(values.documentFont, (FontRecord{click.bold, 12, click.face}));
        ASSERT_TRUE(boldPressed.has_value());
        EXPECT_EQ(*boldPressed, click.bold);
        // What is typed next at the caret carries the font.
        const int at = component->pageView()->textCursor().position();
        component->DocInsertText(QStringLiteral("字"));
        const QTextCharFormat f = FormatAt(body(), at);
        EXPECT_EQ(f.fontWeight() == QFont::Bold, click.bold);
        EXPECT_EQ(f.fontPointSize(), 12);
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{click.face});
    }
}

// ---------------------------------------------------------------------------------------------
// Common prescriptions

class PrescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.install()) << run.installError().toStdString();
        component = std::make_unique<DocumentComponent>(&prompter);
        combo.setEditable(true);
        // One item name holds a single quote, which the lookup must handle.
        combo.addItems({QStringLiteral("独活寄生汤"), QStringLiteral("王氏'验方")});
        context.component = component.get();
        context.prompter = &prompter;
        context.combo = &combo;
        context.libraryPath = run.file(QStringLiteral("库.mdb"));
        AddPrescription(QStringLiteral("王氏'验方"), QStringLiteral("当归10g 川芎6g"),
                        QStringLiteral("水煎服，日一剂。"));
        // A decoy row whose name has the quote doubled. The quoted-name case must find 王氏'验方 and
        // not this row.
        AddPrescription(QStringLiteral("王氏''验方"), QStringLiteral("不该找到"), QStringLiteral("错"));
        QTextCursor c(component->body());
        // The body starts with 处方： and the caret after it, so the inserted text follows it.
        c.insertText(QStringLiteral("处方："));
        component->pageView()->setTextCursor(c);
    }
    void AddPrescription(const QString &name, const QString &composition, const QString &usage)
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, context.libraryPath, QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("其他药物")), 1);
        DbAddNew(set);
        DbWriteText(set, QStringLiteral("方名"), name);
        DbWriteText(set, QStringLiteral("组成"), composition);
        DbWriteText(set, QStringLiteral("用法"), usage);
        ASSERT_EQ(DbUpdate(set), 1);
    }
    /** What the shown document holds, with paragraph breaks as "\r". */
    QString shown() const { return component->body()->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('\r')); }

    TestRunDir run;
    ScriptedPrompter prompter;
    std::unique_ptr<DocumentComponent> component;
    QComboBox combo;
    PrescriptionContext context;
};

TEST_F(PrescriptionTest, AsksThenInsertsWithOrWithoutTheName)
{
    const QString standard = QStringLiteral("上方三剂，水煎，日一剂，分两次温服。");
    const struct {
        const char *name;
        QString chosen;
        Prompter::Answer answer;
        QString question;
        QString inserted;
    } cases[] = {
        {"standard usage: no name", QStringLiteral("独活寄生汤"), Prompter::Answer::Ok,
         QStringLiteral("确定将独活寄生汤插入到病历中。"),
         QStringLiteral("独活9g 桑寄生6g 杜仲6g 牛膝6g 细辛3g 秦艽6g 茯苓6g 肉桂心3g 防风6g 川芎6g 人参6g "
                        "甘草6g 当归6g 芍药6g 干地黄6g\r    ")
             + standard},
        {"own usage, a quote in the name", QStringLiteral("王氏'验方"), Prompter::Answer::Ok,
         QStringLiteral("确定将王氏'验方插入到病历中。"),
         QStringLiteral("王氏'验方  当归10g 川芎6g\r    水煎服，日一剂。")},
        {"cancel", QStringLiteral("王氏'验方"), Prompter::Answer::Cancel,
         QStringLiteral("确定将王氏'验方插入到病历中。"), QString()},
        {"no such row", QStringLiteral("没有的方"), Prompter::Answer::Ok,
         QStringLiteral("确定将插入到病历中。"), QStringLiteral("  \r    ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores 处方： with the caret after it and queues one answer for the question.
        component->body()->clear();
        QTextCursor start(component->body());
        start.insertText(QStringLiteral("处方："));
        component->pageView()->setTextCursor(start);
        prompter.clear();
        prompter.messageAnswers.push_back(c.answer);
        combo.setEditText(c.chosen);

        OnPrescriptionSelected(context, c.chosen);

        ASSERT_EQ(prompter.calls.size(), 1);
        EXPECT_EQ(prompter.calls[0].text, c.question);
        EXPECT_EQ(prompter.calls[0].title, QStringLiteral("插入药物"));
        EXPECT_EQ(prompter.calls[0].icon, Prompter::Icon::None);
        EXPECT_EQ(prompter.calls[0].buttons, Prompter::Buttons::OkCancel);
        EXPECT_EQ(shown(), QStringLiteral("处方：") + c.inserted);
        // After every case, including a cancel, the combo shows 常用药物 again.
        EXPECT_EQ(combo.currentText(), QStringLiteral("常用药物"));
    }
}

TEST_F(PrescriptionTest, WithoutTheDatabaseNothingIsAskedAndTheComboKeepsTheChoice)
{
    // The library path points to a file that does not exist, so nothing is asked or inserted, and
    // the combo keeps the chosen name.
    context.libraryPath = run.file(QStringLiteral("没有.mdb"));
    combo.setCurrentIndex(0);
    OnPrescriptionSelected(context, QStringLiteral("独活寄生汤"));
    EXPECT_TRUE(prompter.calls.isEmpty());
    EXPECT_EQ(shown(), QStringLiteral("处方："));
    EXPECT_EQ(combo.currentText(), QStringLiteral("独活寄生汤"));
}

TEST(PrescriptionTextTest, FormsOfTheInsertedText)
{
    // The fields are name, usage, composition. The result is the name, two spaces and the
    // composition, then \r, four spaces and the usage; with all three empty this gives "  \r    ".
    EXPECT_EQ(PrescriptionInsertText({QStringLiteral("N"), QStringLiteral("B"), QStringLiteral("A")}),
              QStringLiteral("N  A\r    B"));
    // When the usage equals kStandardUsageText, the name and its two spaces are dropped.
    EXPECT_EQ(PrescriptionInsertText({QStringLiteral("N"), kStandardUsageText, QStringLiteral("A")}),
              QStringLiteral("A\r    ") + kStandardUsageText);
    // Only exactly the standard text drops the name.
    EXPECT_EQ(PrescriptionInsertText({QStringLiteral("N"), kStandardUsageText + QStringLiteral(" "),
                                      QStringLiteral("A")}),
              QStringLiteral("N  A\r    ") + kStandardUsageText + QStringLiteral(" "));
    EXPECT_EQ(PrescriptionQuestion(QStringLiteral("N")), QStringLiteral("确定将N插入到病历中。"));
}

} // namespace
