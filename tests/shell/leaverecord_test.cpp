// A doctor's typed record on a real main window with every command installed: each command that
// replaces or hides the shown record, or ends the program, asks first, and 保存 / 不保存 / 取消
// each do what they say; unreadable record files, 另存为, 保存格式 and 保存为模板 never write a
// record the doctor did not see.
#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "layoutfixture.h"
#include "leaverecord.h"
#include "mainwindowcommands.h"
#include "recordtypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// Appended to the end of 王五's admission record by openAndType. Its presence in a file shows that
// the typed record was saved there.
const QString kTyped = QStringLiteral("今日查房：患者诉疼痛减轻");
// Body of 王五's admission file; comparisons tell from it which file is on screen or on disk.
const QString kAdmissionText = QStringLiteral("王五的住院病历");
// Body of 王五's progress record, the second tab. Every path except deletion must leave this file
// untouched.
const QString kProgressText = QStringLiteral("王五的病程记录");

class LeaveRecordTest : public LayoutTest {
public:
    // The path table reaches the fixture from outside.
    using LayoutTest::action;
    using LayoutTest::shown;
    using LayoutTest::shownText;
    using LayoutTest::selectInHospital;
    // Two in-hospital patients. 王五 (101) has an admission and a progress record; 赵六 (102) has an
    // admission record only. 赵六 is the other patient some paths move to.
    void SetUp() override
    {
        LayoutTest::SetUp();
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"),
                                  {.number = 101, .name = QStringLiteral("王五")}));
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"),
                                  {.number = 102, .name = QStringLiteral("赵六")}));
        writeDocument(admission(), kAdmissionText);
        writeDocument(record(QStringLiteral("王五"), 101, QStringLiteral("病程记录")), kProgressText);
        writeDocument(record(QStringLiteral("赵六"), 102, QStringLiteral("住院病历")),
                      QStringLiteral("赵六的住院病历"));
    }

    /** The window with every command, 王五's admission record shown and typed into. */
    void openAndType()
    {
        // Each command is wired before the patient is selected, so selection and typing run
        // through the same handlers the tested paths use.
        open();
        InstallMainWindowCommands(*window, values);
        window->show();
        selectInHospital(QStringLiteral("王五"));
        QTextCursor cursor(shown().body());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(kTyped);
        // The modified flag must be set by the typing, or no command would have a reason to ask.
        ASSERT_TRUE(window->documentComponent()->isModified());
        // Empties the call log, so the first call seen later is the one the command under test
        // makes.
        prompter.clear();
    }

    QString admission() const { return record(QStringLiteral("王五"), 101, QStringLiteral("住院病历")); }
    QString fileText(const QString &path) const
    {
        doc::EwdDocument document;
        if (!doc::loadEwdFile(path, document))
            return QStringLiteral("<无法读取>");
        return document.body()->toPlainText();
    }
    bool documentHidden() const { return window->documentComponent()->isHidden(); }
    // True when any logged prompter call has that kind, in whatever order the calls came.
    bool asked(ScriptedPrompter::Call::Kind kind) const
    {
        for (const auto &call : prompter.calls)
            if (call.kind == kind)
                return true;
        return false;
    }
    /** Runs `act`; a modal window it opens is noted by its class name and closed. */
    void runClosingModal(const std::function<void()> &act)
    {
        // The zero-delay timer is queued before `act`. If `act` opens a modal dialog, the dialog's
        // own event loop runs the timer, which notes the class and closes the dialog so `act` can
        // return. If nothing modal opens, the timer fires in processEvents below and leaves
        // modalOpened empty.
        QTimer::singleShot(0, window.get(), [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                modalOpened = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        act();
        QCoreApplication::processEvents();
    }
    void trigger(const QString &name) { action(name)->trigger(); }
    int selectedRow() const
    {
        // An invalid current index gives row -1. The sort paths use this to show that no patient
        // is selected after sorting.
        return get<QTreeView>(QStringLiteral("病人列表框"))->currentIndex().row();
    }
    QString listedName(int row) const
    {
        // Reads the name straight from the list model's rows; a negative row gives an empty name.
        return row >= 0 ? window->patientListModel()->rows()[static_cast<std::size_t>(row)].name : QString();
    }

    // Class name of the last modal dialog runClosingModal closed; it stays empty if none opened.
    // The cancel case requires it to stay empty.
    QString modalOpened;
};

/** One command that leaves the shown record. */
struct LeavingPath {
    // Also the first half of each instantiated test's name.
    const char *name;
    // The command as a user would start it, run on the fixture after openAndType.
    std::function<void(LeaveRecordTest &)> act;
    // Checked after 不保存 always, and after 保存 unless saveFulfilsCommand is set.
    std::function<bool(LeaveRecordTest &)> ran;   // the command did its work
    // Runs before the window opens, so it can change the files the window will load.
    std::function<void(LeaveRecordTest &)> setup = {};
    // Such a path cannot have the admission file's content compared after it, since the command
    // deletes that file.
    bool removesRecord = false;     // the command deletes the record file itself
    bool saveFulfilsCommand = false; // after 保存 the command has nothing left to do
};

// The command name of creation entry `entry`. Entry 0 is the admission record and entry 9 the
// 24-hour record, as their checks in kPaths show.
const QString kCommand(int entry)
{
    return CreationEntries()[static_cast<std::size_t>(entry)].command.toString();
}

// Every command under test that replaces or hides the typed record, or ends the program. Each row
// pairs how it is started with what must hold once it has run.
const LeavingPath kPaths[] = {
    {"SwitchRecordTab", [](LeaveRecordTest &t) { t.window->recordTabs()->setCurrentIndex(1); },
     [](LeaveRecordTest &t) {
         // Tab 1 must be current and show the progress record's own file text.
         return t.window->recordTabs()->currentIndex() == 1 && t.shownText() == kProgressText;
     }},
    {"SelectAnotherPatient", [](LeaveRecordTest &t) { t.selectListed(QStringLiteral("赵六")); },
     [](LeaveRecordTest &t) { return t.values.currentPatient.patientName == QStringLiteral("赵六"); }},
    {"InHospitalList", [](LeaveRecordTest &t) { t.get<QRadioButton>(QStringLiteral("单选框1"))->click(); },
     [](LeaveRecordTest &t) { return t.documentHidden(); }},
    {"PendingList", [](LeaveRecordTest &t) { t.get<QRadioButton>(QStringLiteral("单选框3"))->click(); },
     [](LeaveRecordTest &t) { return t.documentHidden() && t.window->patientListModel()->rowCount() == 0; }},
    {"DischargedList", [](LeaveRecordTest &t) { t.get<QRadioButton>(QStringLiteral("单选框2"))->click(); },
     [](LeaveRecordTest &t) { return t.documentHidden(); }},
    {"SortByAdmission", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuSortByInpatientNumber")); },
     [](LeaveRecordTest &t) { return t.selectedRow() < 0; }},
    {"SortBySex", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuSortBySex")); },
     [](LeaveRecordTest &t) { return t.selectedRow() < 0; }},
    {"SortByAge", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuSortByAge")); },
     [](LeaveRecordTest &t) { return t.selectedRow() < 0; }},
    {"SortByDiagnosis", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuSortByDiagnosis")); },
     [](LeaveRecordTest &t) { return t.selectedRow() < 0; }},
    {"ToolbarSortByDate", [](LeaveRecordTest &t) { t.window->OnToolbarButton(30); },
     [](LeaveRecordTest &t) { return t.selectedRow() < 0; }},
    {"ToolbarListByName", [](LeaveRecordTest &t) { t.window->OnToolbarButton(31); },
     [](LeaveRecordTest &t) { return t.selectedRow() < 0; }},
    {"ToolbarListByDiagnosis", [](LeaveRecordTest &t) { t.window->OnToolbarButton(32); },
     [](LeaveRecordTest &t) { return t.selectedRow() < 0; }},
    {"AttendingDoctorFilter",
     [](LeaveRecordTest &t) {
         auto *combo = t.get<QComboBox>(QStringLiteral("组合框1"));
         combo->setEditText(QStringLiteral("李医生"));
         // setEditText alone does not emit activated. Emitting it runs the combo's handler as a
         // user pick of the first entry would.
         Q_EMIT combo->activated(0);
     },
     [](LeaveRecordTest &t) { return t.documentHidden(); }},
    {"WholeDepartment", [](LeaveRecordTest &t) { t.get<QCheckBox>(QStringLiteral("选择框1"))->click(); },
     [](LeaveRecordTest &t) { return t.documentHidden(); }},
    {"Query",
     [](LeaveRecordTest &t) { t.runClosingModal([&t] { t.trigger(QStringLiteral("OnMenuQueryPatients")); }); },
     [](LeaveRecordTest &t) { return t.modalOpened == QStringLiteral("corvalen::PatientQueryWindow"); }},
    {"EditPatient",
     [](LeaveRecordTest &t) { t.runClosingModal([&t] { t.trigger(QStringLiteral("OnMenuEditPatient")); }); },
     [](LeaveRecordTest &t) { return t.modalOpened == QStringLiteral("corvalen::PatientEditWindow"); }},
    {"RegisterPatient",
     [](LeaveRecordTest &t) { t.runClosingModal([&t] { t.trigger(QStringLiteral("OnMenuRegisterPatient")); }); },
     [](LeaveRecordTest &t) { return t.modalOpened == QStringLiteral("corvalen::PatientRegisterWindow"); }},
    {"MoveToPending", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuMoveToPending")); },
     [](LeaveRecordTest &t) { return t.documentHidden(); }},
    {"Discharge", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuDischargePatient")); },
     [](LeaveRecordTest &t) { return t.documentHidden(); }},
    {"ReturnToWard", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuReturnPatient")); },
     [](LeaveRecordTest &t) { return t.documentHidden(); }},
    {"DeletePatient", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuDeletePatient")); },
     [](LeaveRecordTest &t) { return t.documentHidden() && !QFile::exists(t.admission()); }, {}, true},
    {"MenuExit", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuExit")); },
     [](LeaveRecordTest &t) { return !t.window->isVisible(); }},
    {"CloseWindow", [](LeaveRecordTest &t) { t.window->close(); },
     [](LeaveRecordTest &t) { return !t.window->isVisible(); }},
    {"FormatTemplateItem", [](LeaveRecordTest &t) { t.trigger(TemplateEntries()[4].command.toString()); },
     [](LeaveRecordTest &t) { return t.window->templateEditMode(); }},
    {"SampleCaseLayout", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuSampleCasesInternal")); },
     [](LeaveRecordTest &t) { return t.window->sampleCaseMode(); }},
    {"Add24HourRecord", [](LeaveRecordTest &t) { t.trigger(kCommand(9)); },
     [](LeaveRecordTest &t) {
         return t.window->recordTabs()->TabsGetKey(0) == QStringLiteral("24小时出入院记录")
                && t.shownText() == t.fileText(t.record(QStringLiteral("王五"), 101,
                                                        QStringLiteral("24小时出入院记录")));
     }},
    // Without an admission record the first tab is its place: 保存 makes the typed text that record.
    {"AddAdmissionRecord", [](LeaveRecordTest &t) { t.trigger(kCommand(0)); },
     [](LeaveRecordTest &t) {
         return QFile::exists(t.admission()) && t.fileText(t.admission()).contains(QStringLiteral("王五"))
                && !t.fileText(t.admission()).contains(kTyped);
     },
     [](LeaveRecordTest &t) { QFile::remove(t.admission()); }, false, true},
    {"OpenRecordLibrary", [](LeaveRecordTest &t) { t.trigger(QStringLiteral("OnMenuOpenRecordLibrary")); },
     [](LeaveRecordTest &t) { return t.asked(ScriptedPrompter::Call::OpenFile); }},
    {"LoadUserTemplate", [](LeaveRecordTest &t) { t.get<QPushButton>(QStringLiteral("超级按钮3"))->click(); },
     [](LeaveRecordTest &t) { return t.asked(ScriptedPrompter::Call::OpenFile); }},
};

// One instantiated case: a path from kPaths, which lives for the whole run so the pointer stays
// valid, paired with the scripted answer.
struct LeaveCase {
    const LeavingPath *path;
    Prompter::Answer answer;
};

// Name used in printing and in test names. Any answer other than Save or Discard is named Cancel;
// only these three are ever generated.
std::string AnswerName(Prompter::Answer answer)
{
    switch (answer) {
    case Prompter::Answer::Save: return "Save";
    case Prompter::Answer::Discard: return "Discard";
    default: return "Cancel";
    }
}

void PrintTo(const LeaveCase &c, std::ostream *os)
{
    *os << c.path->name << " " << AnswerName(c.answer);
}

// Pairs each path in kPaths with 保存, 不保存 and 取消 in turn, so every path is run three times.
std::vector<LeaveCase> LeaveCases()
{
    std::vector<LeaveCase> cases;
    for (const LeavingPath &path : kPaths)
        for (Prompter::Answer answer :
             {Prompter::Answer::Save, Prompter::Answer::Discard, Prompter::Answer::Cancel})
            cases.push_back({&path, answer});
    return cases;
}

class LeaveRecordPathTest : public LeaveRecordTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveRecordPathTest, AsksBeforeTheTypedRecordIsLeft)
{
    const LeavingPath &path = *GetParam().path;
    const Prompter::Answer answer = GetParam().answer;
    // Runs before openAndType. For AddAdmissionRecord this removes the admission file before the
    // window loads, so that patient opens without one.
    if (path.setup)
        path.setup(*this);
    ASSERT_NO_FATAL_FAILURE(openAndType());
    const QString typedRecord = shownText();
    // Empty when the file is absent, as after AddAdmissionRecord's setup. The cancel check at the
    // end compares against this same convention.
    const QString admissionBefore = QFile::exists(admission()) ? fileText(admission()) : QString();
    const int patientRow = selectedRow();
    // The single scripted answer goes to the first message, which must be the save question
    // checked below.
    prompter.messageAnswers = {answer};

    path.act(*this);

    ASSERT_FALSE(prompter.calls.isEmpty());
    // The first prompt must be the save question, before the command does anything visible.
    const ScriptedPrompter::Call &question = prompter.calls.first();
    EXPECT_EQ(question.text, QStringLiteral("病历已修改，是否保存？"));
    EXPECT_EQ(question.icon, Prompter::Icon::Information);
    EXPECT_EQ(question.buttons, Prompter::Buttons::SaveDiscardCancel);
    // Whatever the answer, the record on the other tab is never written while leaving the typed
    // one.
    if (!path.removesRecord)
        EXPECT_EQ(fileText(record(QStringLiteral("王五"), 101, QStringLiteral("病程记录"))), kProgressText);

    switch (answer) {
    case Prompter::Answer::Save:
        // After 保存 the second message must be the success notice.
        ASSERT_GE(prompter.messages().size(), 2);
        EXPECT_EQ(prompter.messages().at(1), QStringLiteral("文件保存成功！"));
        if (!path.removesRecord)
            EXPECT_EQ(fileText(admission()), typedRecord);
        if (!path.saveFulfilsCommand)
            EXPECT_TRUE(path.ran(*this));
        break;
    case Prompter::Answer::Discard:
        // 不保存 leaves the admission file as it was, except where the command itself deletes or
        // creates that file.
        if (!path.removesRecord && !path.saveFulfilsCommand)
            EXPECT_EQ(fileText(admission()), admissionBefore);
        EXPECT_TRUE(path.ran(*this));
        break;
    default:
        // 取消 must leave everything as before, not just the text. That covers the modified flag,
        // the visible document and window, tab 0, the selected row and patient, the list filters,
        // the layout modes, no modal dialog and the admission file.
        EXPECT_EQ(prompter.calls.size(), 1);
        EXPECT_EQ(shownText(), typedRecord);
        EXPECT_TRUE(window->documentComponent()->isModified());
        EXPECT_FALSE(documentHidden());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->recordTabs()->currentIndex(), 0);
        EXPECT_EQ(window->recordTabs()->TabsGetKey(0), QStringLiteral("住院病历"));
        EXPECT_EQ(selectedRow(), patientRow);
        EXPECT_EQ(listedName(selectedRow()), QStringLiteral("王五"));
        EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("王五"));
        EXPECT_TRUE(get<QRadioButton>(QStringLiteral("单选框1"))->isChecked());
        EXPECT_FALSE(get<QCheckBox>(QStringLiteral("选择框1"))->isChecked());
        EXPECT_EQ(get<QComboBox>(QStringLiteral("组合框1"))->currentText(), QStringLiteral("张医生"));
        EXPECT_FALSE(window->templateEditMode());
        EXPECT_FALSE(window->sampleCaseMode());
        EXPECT_TRUE(modalOpened.isEmpty());
        EXPECT_EQ(QFile::exists(admission()) ? fileText(admission()) : QString(), admissionBefore);
        break;
    }
}

// Test names join path and answer, for example SwitchRecordTab_Save or MenuExit_Cancel.
INSTANTIATE_TEST_SUITE_P(EveryPath, LeaveRecordPathTest, ::testing::ValuesIn(LeaveCases()),
                         [](const ::testing::TestParamInfo<LeaveCase> &info) {
                             return std::string(info.param.path->name) + "_"
                                    + AnswerName(info.param.answer);
                         });

// A click selects its row after the pick was answered: 取消 must still leave the shown record's row
// selected, or the list would name another patient than the record on screen.
TEST_F(LeaveRecordTest, CancelledClickOnAnotherPatientKeepsTheShownPatientSelected)
{
    ASSERT_NO_FATAL_FAILURE(openAndType());
    // The click is sent as real press and release events on the viewport, so the tree's own
    // selection handling runs alongside the question.
    auto *tree = get<QTreeView>(QStringLiteral("病人列表框"));
    int other = -1;
    for (int row = 0; row < window->patientListModel()->rowCount(); ++row)
        if (listedName(row) == QStringLiteral("赵六"))
            other = row;
    ASSERT_GE(other, 0);
    // Centre of 赵六's first-column cell in viewport coordinates, the point the events are sent to.
    const QPoint at = tree->visualRect(window->patientListModel()->index(other, 0)).center();
    prompter.messageAnswers = {Prompter::Answer::Cancel};
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &event);
    }
    QCoreApplication::processEvents();
    // Exactly one prompt, the save question, answered 取消 by the script.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病历已修改，是否保存？")});
    const QModelIndexList selected = tree->selectionModel()->selectedIndexes();
    // Exactly one index is selected and it is 王五's row, matching both the current row and the
    // patient of the shown record.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(listedName(selected.first().row()), QStringLiteral("王五"));
    EXPECT_EQ(listedName(selectedRow()), QStringLiteral("王五"));
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("王五"));
}

// Where 文件 › 保存 would not write the record, nothing is asked and the command simply runs.
TEST_F(LeaveRecordTest, AColleaguesPatientIsLeftWithoutAQuestion)
{
    // A third patient who belongs to 李医生, listed only after 选择框1 widens the list.
    ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"),
                              {.number = 103, .name = QStringLiteral("钱七"),
                               .doctor = QStringLiteral("李医生")}));
    writeDocument(record(QStringLiteral("钱七"), 103, QStringLiteral("住院病历")), QStringLiteral("钱七"));
    open();
    InstallMainWindowCommands(*window, values);
    // This click must happen before selecting 钱七, who is otherwise not listed.
    get<QCheckBox>(QStringLiteral("选择框1"))->click();
    selectInHospital(QStringLiteral("钱七"));
    // Text is inserted at the start of 钱七's record, making it differ from the file.
    QTextCursor(shown().body()).insertText(kTyped);
    prompter.clear();
    selectListed(QStringLiteral("王五"));
    // No prompt at all, and the move to 王五 still happens.
    EXPECT_TRUE(prompter.calls.isEmpty());
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("王五"));
}

// A record file that cannot be read: its reason is shown, the area is empty and takes no typing,
// and neither 保存 nor 保存格式 writes the empty stand-in over the damaged file.
TEST_F(LeaveRecordTest, DamagedRecordTabRefusesEverySave)
{
    const QString progress = record(QStringLiteral("王五"), 101, QStringLiteral("病程记录"));
    QFile file(progress);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Bytes that do not load as a record, written over 王五's progress file.
    const QByteArray damaged("PK\x03\x04 damaged record bytes");
    file.write(damaged);
    file.close();
    open();
    InstallMainWindowCommands(*window, values);
    selectInHospital(QStringLiteral("王五"));
    prompter.clear();
    // Switching to the damaged tab shows only the damage message, leaves the area empty and makes
    // it read-only.
    window->recordTabs()->setCurrentIndex(1);
    EXPECT_EQ(prompter.messages(), QStringList{doc::ewdtext::damaged});
    EXPECT_TRUE(shownText().isEmpty());
    EXPECT_FALSE(shown().isEditable());

    prompter.clear();
    // Both save commands are tried while the damaged tab is current; each must refuse with the
    // same message.
    window->recordView().OnMenuSave();
    window->recordView().OnMenuSaveFormat();
    EXPECT_EQ(prompter.messages(),
              QStringList({QStringLiteral("病历文件已损坏，未保存。"), QStringLiteral("病历文件已损坏，未保存。")}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The damaged bytes are still byte-for-byte on disk.
    EXPECT_EQ(file.readAll(), damaged);
    EXPECT_FALSE(QFile::exists(run.file(QStringLiteral("格式模板/病程记录.ewd")))
                 && fileText(run.file(QStringLiteral("格式模板/病程记录.ewd"))).isEmpty());

    // A readable tab is a record again: typing and saving work as before.
    window->recordTabs()->setCurrentIndex(0);
    // Going back to the readable tab shows the admission record's text again.
    EXPECT_EQ(shownText(), kAdmissionText);
}

// 文件 › 打开 on an unreadable file keeps the typed record and its flag; 保存 then writes that.
TEST_F(LeaveRecordTest, FailedOpenKeepsTheShownRecordAndItsChanges)
{
    // A file in the run directory that does not load as a record; the scripted open dialog returns
    // it.
    const QString broken = run.file(QStringLiteral("坏文件.ewd"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a record");
    file.close();
    ASSERT_NO_FATAL_FAILURE(openAndType());
    const QString typed = shownText();
    // The open dialog answer: accepted, this path, and filter index 0.
    prompter.fileAnswers = {{true, broken, 0}};
    trigger(QStringLiteral("OnMenuOpen"));
    EXPECT_EQ(shownText(), typed);
    EXPECT_TRUE(window->documentComponent()->isModified());
    // The question comes first (不保存 here), then the reason the file could not be opened.
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages().first(), QStringLiteral("病历已修改，是否保存？"));
    prompter.clear();
    // Saving after the failed open writes the still-typed text to 王五's admission file, so the
    // record on screen is still tied to that file.
    window->recordView().OnMenuSave();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("文件保存成功！")});
    EXPECT_EQ(fileText(admission()), typed);
}

// One 另存为 case: the name typed into the dialog, the files already present, the answer to any
// overwrite question, and the expected question and written file.
struct SaveAsCase {
    const char *name;
    QString chosen;         // relative to the run directory
    QStringList existing;   // files there before
    Prompter::Answer overwrite;
    QString question;       // expected question, empty: none
    QString written;        // the file that must hold the typed record afterwards, empty: none
};

void PrintTo(const SaveAsCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaveAsTest : public LeaveRecordTest, public ::testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAsTest, TheQuestionNamesTheFileThatIsWritten)
{
    const SaveAsCase &c = GetParam();
    // Every pre-existing file gets the same body, so any file that was overwritten shows up when
    // it is compared afterwards.
    for (const QString &name : c.existing)
        writeDocument(run.file(name), QStringLiteral("原来的文件"));
    ASSERT_NO_FATAL_FAILURE(openAndType());
    const QString typed = shownText();
    prompter.fileAnswers = {{true, run.file(c.chosen), 0}};
    prompter.messageAnswers = {c.overwrite};
    trigger(QStringLiteral("OnMenuSaveAs"));
    ASSERT_FALSE(prompter.calls.isEmpty());
    // The dialog's own overwrite check is off. The only overwrite question is the one collected
    // below, asked once the file name is settled.
    EXPECT_FALSE(prompter.calls.first().dialog.confirmOverwrite);
    QStringList questions;
    // Only Yes/No messages count as overwrite questions; the save question and notices are left
    // out.
    for (const auto &call : prompter.calls)
        if (call.kind == ScriptedPrompter::Call::Message && call.buttons == Prompter::Buttons::YesNo)
            questions << call.text;
    EXPECT_EQ(questions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
    // Every pre-existing file other than the one expected to be written must keep its original
    // body.
    for (const QString &name : c.existing)
        if (name != c.written)
            EXPECT_EQ(fileText(run.file(name)), QStringLiteral("原来的文件")) << S(name);
    if (!c.written.isEmpty())
        EXPECT_EQ(fileText(run.file(c.written)), typed);
}

// Four targets. abc.ewd gains a second extension, so the existing file is not touched and nothing
// is asked. abc resolves to the existing abc.ewd, which is asked about and replaced on Yes and
// left alone on No. A path inside 模板库 is refused without a question.
INSTANTIATE_TEST_SUITE_P(
    Targets, SaveAsTest,
    ::testing::Values(
        SaveAsCase{"ChosenExistingNameWritesTheLongerName", QStringLiteral("abc.ewd"), {QStringLiteral("abc.ewd")},
                   Prompter::Answer::Yes, {}, QStringLiteral("abc.ewd.ewd")},
        SaveAsCase{"ExistingTargetIsAskedAboutAndReplaced", QStringLiteral("abc"), {QStringLiteral("abc.ewd")},
                   Prompter::Answer::Yes, QStringLiteral("“abc.ewd”已存在。\r\n要替换它吗？"),
                   QStringLiteral("abc.ewd")},
        SaveAsCase{"AnsweringNoWritesNothing", QStringLiteral("abc"), {QStringLiteral("abc.ewd")},
                   Prompter::Answer::No, QStringLiteral("“abc.ewd”已存在。\r\n要替换它吗？"), {}},
        SaveAsCase{"SampleCaseFolderIsRefused", QStringLiteral("模板库/王建国900101住院病历"), {},
                   Prompter::Answer::Yes, {}, {}}),
    [](const ::testing::TestParamInfo<SaveAsCase> &info) { return std::string(info.param.name); });

// The shipped sample case stays as it was when 另存为 names it from the normal layout.
TEST_F(LeaveRecordTest, SaveAsIntoTheSampleCasesIsRefusedInTheNormalLayout)
{
    const QString sample = run.file(QStringLiteral("模板库/王建国900101住院病历.ewd"));
    // The 模板库 folder may not exist yet in the run directory; it is created before the sample file
    // is written.
    ASSERT_TRUE(QDir().mkpath(run.file(QStringLiteral("模板库"))));
    writeDocument(sample, QStringLiteral("示例住院病历"));
    QFile file(sample);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The sample's exact bytes, compared after the refused 另存为.
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_NO_FATAL_FAILURE(openAndType());
    prompter.fileAnswers = {{true, run.file(QStringLiteral("模板库/王建国900101住院病历")), 0}};
    trigger(QStringLiteral("OnMenuSaveAs"));
    // The refusal message is the only prompt; no overwrite question comes first.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("示例病例的文件不能改写，请把病历另存到其他文件夹。")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A failed 保存格式 is told once, and never followed by a success.
TEST_F(LeaveRecordTest, SaveFormatThatCannotWriteReportsOnlyTheFailure)
{
    // A directory occupying the format file's path 格式模板/男住院病历.ewd makes the format write fail.
    ASSERT_TRUE(QDir().mkpath(run.file(QStringLiteral("格式模板/男住院病历.ewd"))));
    ASSERT_NO_FATAL_FAILURE(openAndType());
    window->recordView().OnMenuSaveFormat();
    const QStringList messages = prompter.messages();
    ASSERT_EQ(messages.size(), 2);
    // The first message is the confirmation to change the format; the second must report something
    // other than success.
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("你确定要更改住院病历格式")));
    EXPECT_NE(messages.at(1), QStringLiteral("文件保存成功！"));
    // The record keeps its modified flag, since nothing was saved.
    EXPECT_TRUE(window->documentComponent()->isModified());
}

// After a layout is left no document is shown: 保存为模板 says so and writes nothing.
TEST_F(LeaveRecordTest, SaveAsTemplateWithNoDocumentShownIsRefused)
{
    open();
    InstallMainWindowCommands(*window, values);
    selectInHospital(QStringLiteral("王五"));
    // Enters the format-template layout, then 按钮2 leaves it. No document is shown afterwards, as
    // the assertion confirms.
    trigger(TemplateEntries()[4].command.toString());
    get<QPushButton>(QStringLiteral("按钮2"))->click();
    ASSERT_TRUE(documentHidden());
    prompter.clear();
    // Clicking 超级按钮2 must refuse with a message and open no dialog.
    runClosingModal([this] { get<QPushButton>(QStringLiteral("超级按钮2"))->click(); });
    EXPECT_TRUE(modalOpened.isEmpty());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病历未打开，无法保存为模板！")});
    // Calling SaveUserTemplate directly with no document shown also returns false, and 病历模板 holds
    // no files afterwards.
    EXPECT_FALSE(window->recordView().SaveUserTemplate(QStringLiteral("锁骨骨折")));
    EXPECT_TRUE(QDir(run.file(QStringLiteral("病历模板"))).entryList(QDir::Files).isEmpty());
}

// The admission record made again after its deletion gets a first tab of its own, leaves the tab
// that slid into first place alone, and carries the patient as registration's record does.
TEST_F(LeaveRecordTest, AdmissionRecordMadeAgainAfterItsDeletionTakesItsOwnFirstTab)
{
    open();
    InstallMainWindowCommands(*window, values);
    selectInHospital(QStringLiteral("王五"));
    ASSERT_EQ(tabCaptions(), QStringList({QStringLiteral("住院病历"), QStringLiteral("病程记录")}));
    // Deletes the current record, the admission record on tab 0, so the progress record slides
    // into first place.
    window->recordView().OnDeleteRecordDocument();
    ASSERT_EQ(tabCaptions(), QStringList{QStringLiteral("病程记录")});
    // Creation entry 0 makes the admission record again. It is inserted as the first tab, while
    // the progress tab stays current and keeps its file.
    trigger(kCommand(0));
    EXPECT_EQ(tabCaptions(), QStringList({QStringLiteral("住院病历"), QStringLiteral("病程记录")}));
    EXPECT_EQ(window->recordTabs()->TabsGetKey(1), QStringLiteral("病程记录"));
    EXPECT_EQ(window->recordTabs()->currentIndex(), 1);
    EXPECT_EQ(shownText(), kProgressText);
    EXPECT_EQ(fileText(record(QStringLiteral("王五"), 101, QStringLiteral("病程记录"))), kProgressText);
    doc::EwdDocument made;
    ASSERT_TRUE(doc::loadEwdFile(admission(), made));
    // The new admission file is filled in from the patient, as at registration. Its header, name
    // and diagnosis cells are read from the named tables by row and column.
    EXPECT_EQ(CellText(made, QStringLiteral("Tab2"), 1, 1), QStringLiteral("仁和医院"));
    EXPECT_TRUE(CellText(made, QStringLiteral("Tab5"), 1, 1).startsWith(QStringLiteral("姓名：王五")));
    EXPECT_EQ(CellText(made, QStringLiteral("Tab7"), 2, 4), QStringLiteral("锁骨骨折"));
}

} // namespace
