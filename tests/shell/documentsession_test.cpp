// The one document session of the main window: every command of the command table, run from its
// menu item or toolbar slot over a typed record or format template, either asks
// "病历已修改，是否保存？" once or leaves the typed document on screen; the template layout's exits,
// 文件 › 打开, an arrow key in the list; documents nothing can save take no typing; a row that is
// gone; each command's own record set; the sample layout's database failure.
#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "damagedfile.h"
#include "layoutfixture.h"
#include "mainwindowcommands.h"
#include "pageview.h"
#include "recordtypes.h"
#include "toolbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// The save question the session asks before it leaves a modified document; questions() counts the
// recorded messages that equal exactly this text.
const QString kQuestion = QStringLiteral("病历已修改，是否保存？");
// Text that type() appends to the end of the shown body; the tests check that it survives, or that
// 保存 writes it to the file.
const QString kTyped = QStringLiteral("今日查房：患者诉疼痛减轻");
// Body that SetUp writes into patient 101's admission record, so a test can tell the untouched
// file from one that received kTyped.
const QString kAdmissionText = QStringLiteral("王五的住院病历");
// The exact notice expected when a clicked list row no longer exists in its table.
const QString kPatientGone = QStringLiteral("该病人已不在当前列表中（可能已被转出或删除），请重新显示病人列表。");

/** Copies the folder tree `from` over `to`, which is emptied first. */
bool CopyTree(const QString &from, const QString &to)
{
    // Emptying the target first means files that exist only in `to`, such as ones a command
    // created, do not survive a restore.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    // Folders are iterated as well as files, so empty folders are recreated; Subdirectories walks
    // the whole tree.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The path relative to `from` is appended to `to`, so `from/a/b.ewd` lands at
        // `to/a/b.ewd`.
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            // Stops at the first failed copy; files copied before it stay in place.
            return false;
        }
    }
    return true;
}

// Readable name of a prompter answer, used both when gtest prints a parameter and in generated
// test names; any answer other than Save or Discard reads as Cancel.
std::string AnswerName(Prompter::Answer answer)
{
    switch (answer) {
    case Prompter::Answer::Save: return "Save";
    case Prompter::Answer::Discard: return "Discard";
    default: return "Cancel";
    }
}

// Fixture for every test here: before each test it adds three rows to table 在院病人 and writes one
// document per patient.
class DocumentSessionTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // Rows 101 and 102 leave the doctor at its default and row 103 names another doctor, so a
        // list filtered by doctor shows two rows in HospitalNameAfterADoctorFilteredList.
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"),
                                  {.number = 101, .name = QStringLiteral("王五")}));
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"),
                                  {.number = 102, .name = QStringLiteral("赵六")}));
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"),
                                  {.number = 103, .name = QStringLiteral("钱七"), .doctor = QStringLiteral("李医生")}));
        // Patient 101 gets an admission record and a progress record, the others only admission
        // records; each body differs, so shownText() tells which file is on screen.
        writeDocument(admission(), kAdmissionText);
        writeDocument(record(QStringLiteral("王五"), 101, QStringLiteral("病程记录")), QStringLiteral("王五的病程记录"));
        writeDocument(record(QStringLiteral("赵六"), 102, QStringLiteral("住院病历")), QStringLiteral("赵六的住院病历"));
        writeDocument(record(QStringLiteral("钱七"), 103, QStringLiteral("住院病历")), QStringLiteral("钱七的住院病历"));
    }

    // Path of patient 101's admission record, which is what selecting that patient shows first in
    // the tests below.
    QString admission() const { return record(QStringLiteral("王五"), 101, QStringLiteral("住院病历")); }
    // Reads a saved file back without going through the window; an unreadable file yields a marker
    // text, so the following EXPECT reports a mismatch instead of crashing.
    QString fileText(const QString &path) const
    {
        doc::EwdDocument document;
        if (!doc::loadEwdFile(path, document))
            return QStringLiteral("<无法读取>");
        return document.body()->toPlainText();
    }
    /** The window with every command; dialogs the document area runs are refused at once. */
    void openWithCommands()
    {
        open();
        // Commands are installed before the window is shown, so menu items and toolbar slots exist
        // when tests look them up by name.
        InstallMainWindowCommands(*window, values);
        // Any dialog the document component runs through its runner returns Rejected at once, so a
        // command that opens one does not block the test.
        window->documentComponent()->setDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
        window->show();
    }
    void type()
    {
        // Inserts at the end of the body and keeps the existing text in front, which is why the
        // template Cancel case checks endsWith(kTyped).
        QTextCursor cursor(shown().body());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(kTyped);
        // Precondition of every question test: the typed edit must mark the session modified, or
        // no command would have a reason to ask.
        ASSERT_TRUE(window->session().isModified());
        // Drops the messages recorded so far, so questions() counts only those caused by the step
        // under test.
        prompter.clear();
    }
    int questions() const { return int(prompter.messages().count(kQuestion)); }
    /** A key pressed and released on the document's page, as the doctor types. */
    void press(QWidget *target, Qt::Key key, const QString &text = {})
    {
        // sendEvent delivers both events synchronously, so their handlers have run when press()
        // returns; `text` carries the character for keys that type.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &up);
    }
    QString listedName(int row) const
    {
        // A negative row, as when the tree has no current index, yields an empty name instead of
        // indexing the model's rows.
        return row >= 0 ? window->patientListModel()->rows()[static_cast<std::size_t>(row)].name : QString();
    }
};

// ---------------------------------------------------------------------------------------------
// The walk of the command table

enum class Layout { Record, FormatTemplate };

// One walk: the layout that holds the typed document and the answer the prompter gives to the save
// question.
struct WalkCase {
    const char *name;
    Layout layout;
    Prompter::Answer answer;
};

// Lets gtest print the parameter by name on failure instead of as raw bytes.
void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name << " " << AnswerName(c.answer); }

class CommandWalkTest : public DocumentSessionTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override
    {
        DocumentSessionTest::SetUp();
        // The snapshot is taken after SetUp's rows and documents exist and before any command
        // runs.
        ASSERT_TRUE(m_snapshot.isValid());
        ASSERT_TRUE(CopyTree(run.file(QString()), m_snapshot.path()));
    }
    void restore()
    {
        // The window is destroyed before the copy so it can write nothing afterwards; the run
        // folder is then reset to the snapshot, undoing what the last command saved or deleted.
        window.reset();
        ASSERT_TRUE(CopyTree(m_snapshot.path(), run.file(QString())));
    }
    void enter(Layout layout)
    {
        // Every entry starts with a fresh window: the record layout by selecting patient 101, the
        // format template layout by the fifth TemplateEntries() item.
        openWithCommands();
        if (layout == Layout::Record)
            selectInHospital(QStringLiteral("王五"));
        else
            window->menuAction(TemplateEntries()[4].command.toString())->trigger();
        // The document component must be visible before typing, or type() would edit a document
        // the doctor cannot see.
        ASSERT_FALSE(window->documentComponent()->isHidden());
        ASSERT_NO_FATAL_FAILURE(type());
    }
    /** What the doctor can reach: an enabled, visible item in enabled menus, or an enabled slot. */
    bool reachable(const QString &name, int slot) const
    {
        // A menu action with this name takes precedence; the toolbar slot is only consulted when
        // no menu action exists.
        if (QAction *action = window->menuAction(name)) {
            if (!action->isEnabled() || !action->isVisible())
                return false;
            // Walks up the QObject parents, so a disabled or hidden menu anywhere above the item
            // makes it unreachable even when the action itself is enabled.
            for (QObject *o = action->parent(); o; o = o->parent())
                if (auto *menu = qobject_cast<QMenu *>(o))
                    if (!menu->menuAction()->isEnabled() || !menu->menuAction()->isVisible())
                        return false;
            return true;
        }
        // Without a menu action a command counts only if it occupies a slot whose state lacks the
        // Disabled bit; -1 means no slot.
        return slot >= 0 && !(window->toolbar()->ToolbarState(slot) & Toolbar::Disabled);
    }
    int slotOf(const QString &name) const
    {
        // The first slot whose command has this name wins; -1 when no slot has it.
        for (int slot = 0; slot < Toolbar::kSlotCount; ++slot)
            if (window->commands().slotCommand(slot) == name)
                return slot;
        return -1;
    }

    // Holds the run folder's starting state and is removed together with the fixture.
    QTemporaryDir m_snapshot;
};

TEST_P(CommandWalkTest, EveryCommandAsksOnceOrKeepsTheTypedDocument)
{
    const WalkCase &c = GetParam();
    // Enters once only to read the command list from a fully set-up window, then restores before
    // the walk.
    ASSERT_NO_FATAL_FAILURE(enter(c.layout));
    std::vector<QString> names;
    for (const MainCommand &command : window->commands().commands())
        names.push_back(command.name);
    // A floor on the table's size keeps an empty or cut-short table from passing the walk with
    // nothing checked.
    ASSERT_GT(names.size(), 60u);
    restore();

    // Modal windows a command opens are closed as a doctor would close them.
    QTimer closer;
    // Polls every 10 ms while a command runs: a modal dialog is rejected and any other modal
    // widget closed, so nested event loops end.
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    int walked = 0;
    for (const QString &name : names) {
        // Failures inside the loop name the command that caused them.
        SCOPED_TRACE(S(name));
        ASSERT_NO_FATAL_FAILURE(enter(c.layout));
        const int slot = slotOf(name);
        // An unreachable command is skipped, but the folder is still restored because enter()
        // already typed and may have touched files.
        if (!reachable(name, slot)) {
            restore();
            continue;
        }
        ++walked;
        // Captured before the command so the Cancel and no-question branches can compare against
        // them.
        const MainLayout layoutBefore = window->mainLayout();
        const QString typedText = shownText();
        const QString file = window->session().filePath();
        const int tab = window->recordTabs()->currentIndex();
        // The answer the prompter gives if the command asks the save question.
        prompter.messageAnswers = {c.answer};
        // Started just before the trigger so it catches modal windows opened inside the command's
        // nested event loop.
        closer.start();
        // Same order as reachable(): the menu action first, else the toolbar slot.
        if (QAction *action = window->menuAction(name))
            action->trigger();
        else
            window->OnToolbarButton(slot);
        // Lets queued work the command posted finish before the checks.
        QCoreApplication::processEvents();
        closer.stop();

        // At most one question per command; a second would mean the same edit was asked about
        // twice.
        ASSERT_LE(questions(), 1);
        if (questions() == 1) {
            // The question comes before the command changes what the doctor sees.
            EXPECT_EQ(prompter.calls.first().text, kQuestion);
            EXPECT_EQ(prompter.calls.first().buttons, Prompter::Buttons::SaveDiscardCancel);
            // Cancel must leave everything as it was: no further prompt, same layout, text,
            // modified flag and file path.
            if (c.answer == Prompter::Answer::Cancel) {
                EXPECT_EQ(prompter.calls.size(), 1);
                EXPECT_TRUE(window->isVisible());
                EXPECT_EQ(window->mainLayout(), layoutBefore);
                EXPECT_FALSE(window->documentComponent()->isHidden());
                EXPECT_EQ(shownText(), typedText);
                EXPECT_TRUE(window->session().isModified());
                EXPECT_EQ(window->session().filePath(), file);
            } else if (c.answer == Prompter::Answer::Save) {
                // After Save the second message must be the success notice, so the typed text was
                // written.
                ASSERT_GE(prompter.messages().size(), 2);
                EXPECT_EQ(prompter.messages().at(1), QStringLiteral("文件保存成功！"));
            }
        } else if (window->isVisible()) {
            // No question: the command kept the typed document where it was. (The toolbar's undo
            // takes the last typing back, which is an edit, not a leave.)
            EXPECT_EQ(window->mainLayout(), layoutBefore);
            EXPECT_FALSE(window->documentComponent()->isHidden());
            EXPECT_EQ(window->session().filePath(), file);
            EXPECT_EQ(window->recordTabs()->currentIndex(), tab);
            // Undo is excluded from the text check because it removes the typed text by design.
            if (name != QStringLiteral("ToolbarUndo"))
                EXPECT_TRUE(shownText().contains(kTyped)) << S(shownText());
        } else {
            // Closing without the question would lose the typed text.
            ADD_FAILURE() << "the window closed without the question";
        }
        // Restored after every command, so the next one starts from the snapshot.
        restore();
    }
    // At least 40 commands must have actually been triggered, so a layout where nearly everything
    // is disabled fails.
    EXPECT_GT(walked, 40);
}

// Six cases: two layouts times three answers.
INSTANTIATE_TEST_SUITE_P(
    EveryLayout, CommandWalkTest,
    ::testing::Values(WalkCase{"Record", Layout::Record, Prompter::Answer::Save},
                      WalkCase{"Record", Layout::Record, Prompter::Answer::Discard},
                      WalkCase{"Record", Layout::Record, Prompter::Answer::Cancel},
                      WalkCase{"FormatTemplate", Layout::FormatTemplate, Prompter::Answer::Save},
                      WalkCase{"FormatTemplate", Layout::FormatTemplate, Prompter::Answer::Discard},
                      WalkCase{"FormatTemplate", Layout::FormatTemplate, Prompter::Answer::Cancel}),
    [](const ::testing::TestParamInfo<WalkCase> &info) {
        // Gives names such as Record_Save; layout plus answer is unique for each case, as gtest
        // requires.
        return std::string(info.param.name) + "_" + AnswerName(info.param.answer);
    });

// ---------------------------------------------------------------------------------------------
// The format template's exits

struct TemplateExit {
    const char *name;
    // Performs the exit on the given window.
    std::function<void(DocumentSessionTest &, MainWindow &)> act;
    MainLayout after; // the layout once the exit went ahead
};

// Four exits from the format template layout: the sixth template entry, button 按钮2, the
// sample-case menu item and OnMenuExit; for FileExit the window's visibility is checked instead of
// `after`.
const TemplateExit kTemplateExits[] = {
    {"AnotherTemplateItem",
     [](DocumentSessionTest &, MainWindow &w) { w.menuAction(TemplateEntries()[5].command.toString())->trigger(); },
     MainLayout::FormatTemplate},
    {"LeaveButton",
     [](DocumentSessionTest &, MainWindow &w) { w.findChild<QPushButton *>(QStringLiteral("按钮2"))->click(); },
     MainLayout::Patient},
    {"SampleCases",
     [](DocumentSessionTest &, MainWindow &w) { w.menuAction(QStringLiteral("OnMenuSampleCasesInternal"))->trigger(); },
     MainLayout::SampleCase},
    {"FileExit", [](DocumentSessionTest &, MainWindow &w) { w.menuAction(QStringLiteral("OnMenuExit"))->trigger(); },
     MainLayout::FormatTemplate},
};

struct TemplateExitCase {
    const TemplateExit *exit;
    Prompter::Answer answer;
};

void PrintTo(const TemplateExitCase &c, std::ostream *os) { *os << c.exit->name << " " << AnswerName(c.answer); }

// Cross product of four exits and three answers gives twelve cases; the pointers stay valid
// because kTemplateExits is a static array.
std::vector<TemplateExitCase> TemplateExitCases()
{
    std::vector<TemplateExitCase> cases;
    for (const TemplateExit &exit : kTemplateExits)
        for (Prompter::Answer answer : {Prompter::Answer::Save, Prompter::Answer::Discard, Prompter::Answer::Cancel})
            cases.push_back({&exit, answer});
    return cases;
}

class TemplateExitTest : public DocumentSessionTest, public ::testing::WithParamInterface<TemplateExitCase> {};

TEST_P(TemplateExitTest, TypedChangesToATemplateAreAskedAbout)
{
    const TemplateExitCase &c = GetParam();
    openWithCommands();
    const TemplateEntry &entry = TemplateEntries()[4];
    window->menuAction(entry.command.toString())->trigger();
    // Confirms the template layout is active, and the path must be non-empty so there is a file to
    // compare.
    ASSERT_TRUE(window->templateEditMode());
    const QString path = window->session().filePath();
    ASSERT_FALSE(path.isEmpty());
    // File contents before typing, compared after Discard and Cancel to show that nothing was
    // written.
    const QString before = fileText(path);
    ASSERT_NO_FATAL_FAILURE(type());
    prompter.messageAnswers = {c.answer};

    c.exit->act(*this, *window);
    QCoreApplication::processEvents();

    // Asserted first so first() below never reads an empty list.
    ASSERT_FALSE(prompter.calls.isEmpty());
    EXPECT_EQ(prompter.calls.first().text, kQuestion);
    EXPECT_EQ(questions(), 1);
    switch (c.answer) {
    case Prompter::Answer::Save:
        // 保存 is the doctor's confirmation: the template is written without a second question.
        EXPECT_EQ(prompter.messages(), QStringList({kQuestion, QStringLiteral("文件保存成功！")}));
        // The template file on disk now holds the typed text.
        EXPECT_TRUE(fileText(path).contains(kTyped));
        break;
    // Discard leaves the file as it was; the layout is checked after the switch.
    case Prompter::Answer::Discard:
        EXPECT_EQ(fileText(path), before);
        break;
    // Cancel returns early: the exit did not happen, so nothing after the switch applies.
    default:
        EXPECT_EQ(prompter.calls.size(), 1);
        EXPECT_TRUE(window->templateEditMode());
        EXPECT_TRUE(shownText().endsWith(kTyped));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(fileText(path), before);
        return;
    }
    // FileExit closes the window, so only its visibility is checked.
    if (QString::fromLatin1(c.exit->name) == QStringLiteral("FileExit"))
        EXPECT_FALSE(window->isVisible());
    else
        EXPECT_EQ(window->mainLayout(), c.exit->after);
}

INSTANTIATE_TEST_SUITE_P(EveryExit, TemplateExitTest, ::testing::ValuesIn(TemplateExitCases()),
                         [](const ::testing::TestParamInfo<TemplateExitCase> &info) {
                             return std::string(info.param.exit->name) + "_" + AnswerName(info.param.answer);
                         });

// ---------------------------------------------------------------------------------------------
// Single paths

// 文件 › 打开 replaces the shown record with the chosen file: asked first, and 取消 keeps the text.
TEST_F(DocumentSessionTest, OpenWhileModifiedAsksFirst)
{
    // A second record in the run folder, handed to the open dialog through fileAnswers.
    const QString other = run.file(QStringLiteral("别的病历.ewd"));
    writeDocument(other, QStringLiteral("别的病历"));
    openWithCommands();
    selectInHospital(QStringLiteral("王五"));
    ASSERT_NO_FATAL_FAILURE(type());
    const QString typed = shownText();

    prompter.messageAnswers = {Prompter::Answer::Cancel};
    // Queued so that if the command reached the file dialog it would get `other`; the Cancel round
    // must stop before that.
    prompter.fileAnswers = {{true, other, 0}};
    window->menuAction(QStringLiteral("OnMenuOpen"))->trigger();
    // Only the question was shown, so the open never happened.
    EXPECT_EQ(prompter.messages(), QStringList{kQuestion});
    EXPECT_EQ(shownText(), typed);
    EXPECT_TRUE(window->session().isModified());

    prompter.clear();
    prompter.messageAnswers = {Prompter::Answer::Save};
    window->menuAction(QStringLiteral("OnMenuOpen"))->trigger();
    EXPECT_EQ(prompter.messages(), QStringList({kQuestion, QStringLiteral("文件保存成功！")}));
    // The saved file equals the shown text from before, so Save wrote to patient 101's admission
    // record and not to `other`.
    EXPECT_EQ(fileText(admission()), typed);
    EXPECT_EQ(shownText(), QStringLiteral("别的病历"));
}

// An arrow key in the list is one pick: one question; 取消 keeps the typed text and the patient.
TEST_F(DocumentSessionTest, ArrowKeyInTheListAsksOnce)
{
    openWithCommands();
    selectInHospital(QStringLiteral("王五"));
    auto *tree = get<QTreeView>(QStringLiteral("病人列表框"));
    tree->setFocus();
    ASSERT_EQ(listedName(tree->currentIndex().row()), QStringLiteral("王五"));
    ASSERT_NO_FATAL_FAILURE(type());
    const QString typed = shownText();
    const int row = tree->currentIndex().row();
    // Moves down unless the current row is the last, then up, so the key always leaves the current
    // row.
    const Qt::Key away = row + 1 < window->patientListModel()->rowCount() ? Qt::Key_Down : Qt::Key_Up;

    // A second answer is queued: if the key asked twice, Discard would change the patient and the
    // checks below would fail.
    prompter.messageAnswers = {Prompter::Answer::Cancel, Prompter::Answer::Discard};
    press(tree, away);
    // Two passes let selection handling posted by the key run completely.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.messages(), QStringList{kQuestion});
    EXPECT_EQ(shownText(), typed);
    // Both the current patient and the tree's selection stay where they were.
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("王五"));
    EXPECT_EQ(listedName(tree->currentIndex().row()), QStringLiteral("王五"));

    prompter.clear();
    prompter.messageAnswers = {Prompter::Answer::Discard};
    press(tree, away);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.messages(), QStringList{kQuestion});
    // After Discard the selection moves, and the current patient matches the name in the new
    // current row.
    EXPECT_NE(values.currentPatient.patientName, QStringLiteral("王五"));
    EXPECT_EQ(listedName(tree->currentIndex().row()), values.currentPatient.patientName);
}

// A record this user can never save in this view takes no typing; the own patient's does again.
TEST_F(DocumentSessionTest, AColleaguesRecordTakesNoTyping)
{
    openWithCommands();
    // The checkbox is clicked before selecting patient 103, whose doctor differs from the other
    // rows.
    get<QCheckBox>(QStringLiteral("选择框1"))->click();
    selectInHospital(QStringLiteral("钱七"));
    ASSERT_EQ(shownText(), QStringLiteral("钱七的住院病历"));
    doc::PageView *page = window->documentComponent()->pageView();
    page->setFocus();
    // A real key goes to the page view, so the view's own editability check is what blocks the
    // typing.
    press(page, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(shownText(), QStringLiteral("钱七的住院病历"));
    EXPECT_FALSE(window->session().isModified());
    EXPECT_FALSE(shown().isEditable());

    // Selecting patient 101 makes the same view editable again.
    selectListed(QStringLiteral("王五"));
    EXPECT_TRUE(shown().isEditable());
    page->setFocus();
    press(page, Qt::Key_A, QStringLiteral("a"));
    // The body no longer equals the original, so the key reached the document.
    EXPECT_NE(shownText(), kAdmissionText);
    EXPECT_TRUE(window->session().isModified());
}

TEST_F(DocumentSessionTest, ASampleCaseTakesNoTyping)
{
    // Adds one row to table 模板库 in the mbk database directly, so the sample layout lists it.
    DbConnection connection;
    // These Db calls return 1 on success, as each assert expects.
    ASSERT_EQ(DbConnectAccess(connection, mbk(), QString()), 1);
    RecordSet set;
    DbSetConnection(set, connection);
    ASSERT_EQ(DbOpenTable(set, QStringLiteral("模板库")), 1);
    DbAddNew(set);
    DbWriteText(set, QStringLiteral("科别"), QStringLiteral("内科"));
    DbWriteText(set, QStringLiteral("诊断"), QStringLiteral("示教肺炎"));
    DbWriteInt(set, QStringLiteral("住院号"), 9);
    DbWriteText(set, QStringLiteral("姓名"), QStringLiteral("示例"));
    DbWriteText(set, QStringLiteral("性别"), QStringLiteral("男"));
    DbWriteInt(set, QStringLiteral("年龄"), 40);
    DbWriteDateTime(set, QStringLiteral("入院日期"), QDateTime(QDate(2024, 1, 2), QTime(9, 0)));
    ASSERT_EQ(DbUpdate(set), 1);
    DbCloseRecordSet(set);
    DbClose(connection);
    // A document in the 模板库 folder whose name holds the same 姓名 and 住院号 values written above.
    writeDocument(run.file(QStringLiteral("模板库/示例9住院病历.ewd")), QStringLiteral("示例病历"));

    openWithCommands();
    window->menuAction(QStringLiteral("OnMenuSampleCasesInternal"))->trigger();
    auto *tree = get<QTreeView>(QStringLiteral("树型框1"));
    const QModelIndexList found =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("示教肺炎"));
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentIndex(found.first());
    // Selecting the row loaded the sample document.
    ASSERT_EQ(shownText(), QStringLiteral("示例病历"));
    doc::PageView *page = window->documentComponent()->pageView();
    page->setFocus();
    press(page, Qt::Key_A, QStringLiteral("a"));
    // The key changed nothing and left the session unmodified.
    EXPECT_EQ(shownText(), QStringLiteral("示例病历"));
    EXPECT_FALSE(window->session().isModified());
}

// The information box shows the admission date as one line, the longest date of the year too.
TEST_F(DocumentSessionTest, AdmissionDateStandsOnOneLine)
{
    // A fourth patient whose admission date has a two-digit month and day, the widest text the
    // date takes.
    ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"),
                              {.number = 104, .name = QStringLiteral("孙八"),
                               .admitted = QDateTime(QDate(2026, 12, 15), QTime(10, 0))}));
    openWithCommands();
    selectInHospital(QStringLiteral("孙八"));
    QCoreApplication::processEvents();
    auto *info = get<QPlainTextEdit>(QStringLiteral("编辑框2"));
    // find() locates the label and block() gives the whole paragraph holding the date.
    const QTextBlock date = info->document()->find(QStringLiteral("【入院日期】")).block();
    ASSERT_TRUE(date.isValid());
    EXPECT_EQ(date.text(), QStringLiteral("【入院日期】2026年12月15日"));
    ASSERT_NE(date.layout(), nullptr);
    // One layout line means the text did not wrap at the box's width.
    EXPECT_EQ(date.layout()->lineCount(), 1);
    // The splitter starts right of the info box, so it does not cover the box.
    EXPECT_GE(get<QWidget>(QStringLiteral("分隔条1"))->x(), info->geometry().right() + 1);
}

// A dialog of fixed size offers no maximise button.
TEST_F(DocumentSessionTest, FixedSizeDialogsHaveNoMaximiseButton)
{
    openWithCommands();
    selectInHospital(QStringLiteral("王五"));
    Qt::WindowFlags flags;
    QString shownClass;
    // A zero-time timer runs inside the modal loop the click starts; it records the dialog's class
    // and window flags, then rejects it so click() returns.
    QTimer::singleShot(0, window.get(), [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shownClass = QString::fromLatin1(dialog->metaObject()->className());
            // Without a native window the flags stay default-constructed.
            if (dialog->windowHandle())
                flags = dialog->windowHandle()->flags();
            dialog->reject();
        }
    });
    get<QPushButton>(QStringLiteral("超级按钮2"))->click();
    // Confirms the captured dialog is the one the button opens.
    ASSERT_EQ(shownClass, QStringLiteral("corvalen::DiagnosisInputWindow"));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

// A row another copy of the program moved away since the list was read: told, and the patient
// shown before is closed rather than shown under the clicked name.
TEST_F(DocumentSessionTest, AGoneRowIsToldAndNoPatientStaysOpen)
{
    openWithCommands();
    selectInHospital(QStringLiteral("王五"));
    ASSERT_EQ(shownText(), kAdmissionText);
    {
        // The scope closes the connection and record set before the window reads the table again.
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("在院病人")), 1);
        // Removes row 102 behind the window, which still lists it.
        ASSERT_EQ(DbFind(set, Criterion::equals(QStringLiteral("住院号"), QStringLiteral("102"))), 1);
        ASSERT_EQ(DbDeleteCurrent(set), 1);
    }
    prompter.clear();
    selectListed(QStringLiteral("赵六"));
    // The only message is the notice; nothing was typed, so no save question.
    EXPECT_EQ(prompter.messages(), QStringList{kPatientGone});
    EXPECT_TRUE(window->documentComponent()->isHidden());
    EXPECT_TRUE(window->recordTabs()->isHidden());
    EXPECT_TRUE(get<QPlainTextEdit>(QStringLiteral("编辑框2"))->toPlainText().isEmpty());
    // No patient remains open in the record view.
    EXPECT_FALSE(window->recordView().shownPatient().has_value());
    // Nothing is saved under the clicked name afterwards.
    prompter.clear();
    // Save fails with no patient shown, and no progress record appears for 102.
    EXPECT_FALSE(window->recordView().OnMenuSave());
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("赵六"), 102, QStringLiteral("病程记录"))));
}

// The list's doctor filter stays on the list's own record set: 医院名称 reads table 备份 whole.
TEST_F(DocumentSessionTest, HospitalNameAfterADoctorFilteredList)
{
    openWithCommands();
    // Loads the in-hospital list, filtered by doctor to two rows.
    window->patientList().OnShowInHospitalPatients();
    ASSERT_EQ(window->patientListModel()->rowCount(), 2); // 张医生's two patients
    // Sorting re-reads the list's own record set before the hospital name is written.
    window->patientList().OnMenuSortByAge();
    prompter.clear();
    // Answer for the input dialog that asks for the name.
    prompter.inputAnswers = {{true, QStringLiteral("新华医院")}};
    window->OnMenuHospitalName();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("填写成功")});
    // The title becomes the entered name followed by the program name.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("新华医院Corvalen"));
}

// An unreadable 模板库 is told with the database layer's message and shows no count of cases.
TEST_F(DocumentSessionTest, SampleLayoutTellsAnUnreadableLibrary)
{
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, mbk(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("模板库")), 1);
        // The inserts share one transaction, committed only after every update succeeded.
        DbTransaction transaction(connection);
        for (int i = 1; i <= 300; ++i) {
            DbAddNew(set);
            DbWriteText(set, QStringLiteral("科别"), QStringLiteral("内科"));
            DbWriteText(set, QStringLiteral("诊断"), QStringLiteral("诊断") + QString::number(i));
            DbWriteInt(set, QStringLiteral("住院号"), i);
            DbWriteText(set, QStringLiteral("姓名"), QStringLiteral("示例") + QString::number(i));
            ASSERT_EQ(DbUpdate(set), 1);
        }
        ASSERT_TRUE(transaction.commit());
    }
    // Damages the file after the connection above closed, so the window's read meets the damage.
    ASSERT_TRUE(ZeroFirstLeafPage(mbk(), QStringLiteral("模板库")));
    openWithCommands();
    prompter.clear();
    window->menuAction(QStringLiteral("OnMenuSampleCasesInternal"))->trigger();
    // Exactly one message; it starts with the database name, and the rest comes from the database
    // layer and is printed on failure.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("数据库 mbk.mdb 已损坏或无法读取：")))
        << S(prompter.messages().first());
    // No count of cases is shown and the tree stays empty.
    EXPECT_TRUE(get<QLabel>(QStringLiteral("透明标签7"))->text().isEmpty());
    EXPECT_EQ(get<QTreeView>(QStringLiteral("树型框1"))->model()->rowCount(), 0);
}

} // namespace
