// The end of a session from outside: a real program with a typed, unsaved record (or format
// template) gets a real SIGTERM or SIGHUP, leaves a recovery copy beside the file and ends normally;
// the next start offers the copy when the file is shown, and 恢复 / 放弃 / 保存 / 不保存 each do
// what they say with it.
#include "layoutfixture.h"
#include "mainwindowcommands.h"
#include "readonlydir.h"
#include "recordfiles.h"
#include "recordtabs.h"
#include "recoverycopy.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>

#include <csignal>
#include <sys/stat.h>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// kStored and kProgress are the bodies of the two stored records; kTyped is what the child types,
// and every recovery copy and restored document must contain it.
const QString kStored = QStringLiteral("王五的住院病历");
const QString kProgress = QStringLiteral("王五的病程记录");
const QString kTyped = QStringLiteral("今日查房患者诉疼痛减轻");

/** How the child program ended. */
struct ChildEnd {
    // True only once the child has printed "ready".
    bool ready = false;
    // These defaults stand when the child never started or never got ready, so such a child cannot
    // pass as a normal exit with code 0.
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString errors;
};

// Each test starts with in-hospital patient 王五, number 101, and two stored records, an admission
// record and a progress note.
class SessionEndTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"),
                                  {.number = 101, .name = QStringLiteral("王五")}));
        writeDocument(admission(), kStored);
        writeDocument(progress(), kProgress);
    }

    QString admission() const { return record(QStringLiteral("王五"), 101, QStringLiteral("住院病历")); }
    QString progress() const { return record(QStringLiteral("王五"), 101, QStringLiteral("病程记录")); }
    QString progressTemplate() const { return run.file(QStringLiteral("格式模板/病程记录.ewd")); }

    /**
     * Starts the program in `mode`, waits until it waits for the doctor, sends it `signal` and waits
     * for its end. `repeats` more of them follow when it has not ended after the first.
     */
    ChildEnd endChild(const QString &mode, int signal, int repeats = 0,
                      const QList<QPair<QString, QString>> &environment = {})
    {
        ChildEnd end;
        QProcess child;
        // Separate channels keep "ready" on stdout apart from the messages on stderr, which are
        // read at the end for assertion messages.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Added variables replace system variables of the same name.
        for (const auto &[name, value] : environment)
            env.insert(name, value);
        child.setProcessEnvironment(env);
        // The child gets the run folder, the mode, the patient's name and the text to type.
        child.start(QStringLiteral(SESSIONEND_CHILD),
                    {run.path(), mode, QStringLiteral("王五"), kTyped});
        if (!child.waitForStarted(30000))
            return end;
        QByteArray out;
        // Collects stdout until "ready" appears; waitForReadyRead returns false on timeout or
        // exit, which ends the loop.
        while (!out.contains("ready") && child.waitForReadyRead(60000))
            out += child.readAllStandardOutput();
        end.ready = out.contains("ready");
        // A child that never got ready is killed, and its stderr is kept to explain the failure.
        if (!end.ready) {
            child.kill();
            child.waitForFinished(10000);
            end.errors = QString::fromUtf8(child.readAllStandardError());
            return end;
        }
        ::kill(static_cast<pid_t>(child.processId()), signal);
        // Each repeat first waits 3 s; e.g. with repeats = 1 the second signal goes only to a
        // child still running after 3 s.
        for (int i = 0; i < repeats && !child.waitForFinished(3000); ++i)
            ::kill(static_cast<pid_t>(child.processId()), signal);
        // A child still running after 60 s is killed, and its exit status then reads as a crash.
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(10000);
        }
        end.status = child.exitStatus();
        end.code = child.exitCode();
        end.errors = QString::fromUtf8(child.readAllStandardError());
        return end;
    }

    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file gives empty bytes, which differ from any stored document.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString copyText(const QString &file)
    {
        doc::EwdDocument document;
        // Returns a marker text on load failure, so that contains(kTyped) fails and the message
        // shows why.
        return doc::loadEwdData(bytes(RecoveryCopyPath(file)), document) ? document.body()->toPlainText()
                                                                         : QStringLiteral("<无法读取>");
    }
    static QString fileText(const QString &path)
    {
        doc::EwdDocument document;
        return doc::loadEwdFile(path, document) ? document.body()->toPlainText() : QStringLiteral("<无法读取>");
    }
    static unsigned mode(const QString &path)
    {
        struct stat st {};
        // Only the permission bits; 0 if stat fails, so a missing copy fails the 0600 check.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    /** The next start: the window with every command, nothing shown yet. */
    void nextStart()
    {
        open();
        // The commands are installed so that menu actions such as OnMenuSave work.
        InstallMainWindowCommands(*window, values);
        window->show();
        // Clearing after the start leaves in offers() only the questions asked from here on.
        prompter.clear();
    }
    /** The offers asked so far (恢复 / 放弃 boxes). */
    QStringList offers() const
    {
        QStringList texts;
        for (const auto &call : prompter.calls)
            if (call.kind == ScriptedPrompter::Call::Message && call.buttons == Prompter::Buttons::RestoreDiscard)
                texts << call.text;
        return texts;
    }
    QString offerFor(const QString &file, RecoveredKind kind) const
    {
        // The expected text uses the copy's modification time as read at the time of the call.
        return RecoveryOfferText(kind, QFileInfo(RecoveryCopyPath(file)).lastModified());
    }
};

/** One way the session ends, and the file whose copy it leaves. */
struct EndCase {
    // The name becomes the test's name; the mode goes to the child; the signal is sent;
    // formatTemplate picks which file's copy is checked.
    const char *name;
    const char *mode;
    int signal;
    bool formatTemplate;
};

class SessionEndCaseTest : public SessionEndTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SessionEndCaseTest, LeavesACopyThatTheNextStartOffersAndRestores)
{
    const EndCase &c = GetParam();
    const QString file = c.formatTemplate ? progressTemplate() : admission();
    const QByteArray before = bytes(file);

    const ChildEnd end = endChild(QString::fromLatin1(c.mode), c.signal);
    ASSERT_TRUE(end.ready) << S(end.errors);
    // A normal exit with code 0 means the program handled the signal and returned by itself.
    EXPECT_EQ(end.status, QProcess::NormalExit) << "ended by its own code, not by the signal";
    EXPECT_EQ(end.code, 0) << S(end.errors);
    EXPECT_EQ(bytes(file), before) << "the file itself is never written at the end";
    ASSERT_TRUE(RecoveryCopyExists(file));
    EXPECT_TRUE(copyText(file).contains(kTyped)) << S(copyText(file));
    // Only the owner may read and write the copy.
    EXPECT_EQ(mode(RecoveryCopyPath(file)), 0600u);

    nextStart();
    // One Restore answers the single offer.
    prompter.messageAnswers = {Prompter::Answer::Restore};
    if (c.formatTemplate) {
        action(QStringLiteral("OnMenuTemplateFirstProgressNote"))->trigger();
        EXPECT_EQ(offers(), QStringList{offerFor(file, RecoveredKind::FormatTemplate)});
    } else {
        selectInHospital(QStringLiteral("王五"));
        EXPECT_EQ(offers(), QStringList{offerFor(file, RecoveredKind::Record)});
        // The copy is no record of its own.
        EXPECT_EQ(tabCaptions(), (QStringList{QStringLiteral("住院病历"), QStringLiteral("病程记录")}));
    }
    // The restored text is shown and the document stays modified, so it still has to be saved.
    EXPECT_TRUE(shownText().contains(kTyped)) << S(shownText());
    EXPECT_TRUE(window->documentComponent()->isModified());
}

const EndCase kEndCases[] = {
    {"TermWithTypedRecord", "record", SIGTERM, false},
    {"HangUpWithTypedRecord", "record", SIGHUP, false},
    {"TermWhileTheCloseQuestionIsOpen", "asking", SIGTERM, false},
    {"TermWithTypedFormatTemplate", "template", SIGTERM, true},
    {"HangUpWithTypedFormatTemplate", "template", SIGHUP, true},
};

// gtest accepts only letters, digits and underscores in these names, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Ends, SessionEndCaseTest, ::testing::ValuesIn(kEndCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionEndTest, SessionManagerRequestWritesTheCopyAndTheProgramGoesOn)
{
    nextStart();
    selectInHospital(QStringLiteral("王五"));
    window->documentComponent()->DocInsertText(kTyped);
    const QByteArray before = bytes(admission());

    // What the platform does when the session manager asks the program to save its data.
    static_cast<QGuiApplicationPrivate *>(QObjectPrivate::get(qApp))->commitData();

    // The platform's data request writes only the copy, never the record.
    EXPECT_EQ(bytes(admission()), before);
    ASSERT_TRUE(RecoveryCopyExists(admission()));
    EXPECT_TRUE(copyText(admission()).contains(kTyped));
    // The session manager decides the end (the log-out may still be cancelled): nothing ended.
    QEventLoop loop;
    // The loop's exit code 7 shows the timer ended it; queued events get 10 ms to run, e.g.
    // anything that would close the window.
    QTimer::singleShot(10, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->documentComponent()->isModified());
    EXPECT_TRUE(prompter.calls.isEmpty());
    // Saved after all: the copy has served.
    action(QStringLiteral("OnMenuSave"))->trigger();
    // Saving the record removes its copy.
    EXPECT_FALSE(RecoveryCopyExists(admission()));
}

TEST_F(SessionEndTest, UnmodifiedRecordEndsWithoutACopy)
{
    // With nothing typed, no copy is written and the next start offers nothing.
    const ChildEnd end = endChild(QStringLiteral("unmodified"), SIGTERM);
    ASSERT_TRUE(end.ready) << S(end.errors);
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(RecoveryCopyExists(admission()));
    nextStart();
    selectInHospital(QStringLiteral("王五"));
    EXPECT_TRUE(offers().isEmpty());
}

TEST_F(SessionEndTest, KilledAtEachFileCallOfTheCopyLeavesTheRecordAndNoPartOfACopy)
{
    const QByteArray before = bytes(admission());
    // The record list before the kills, compared after each one to show that no record was added
    // or lost.
    const QStringList keys = PatientRecordKeys(run.path(), QStringLiteral("王五"), 101);
    // The preload library and its settings come in through the environment: the copy's suffix to
    // match and the folder to watch.
    const QList<QPair<QString, QString>> calls = {
        {QStringLiteral("LD_PRELOAD"), QStringLiteral(KILLAT_LIBRARY)},
        {QStringLiteral("KILLAT_MATCH"), kRecoveryCopySuffix.toString()},
        {QStringLiteral("KILLAT_FOLDER"), QStringLiteral("病历库")}};

    // A whole end first, to count the file calls that writing the copy makes.
    const ChildEnd whole = endChild(QStringLiteral("record"), SIGTERM, 0, calls);
    ASSERT_TRUE(whole.ready) << S(whole.errors);
    ASSERT_EQ(whole.code, 0) << S(whole.errors);
    const QRegularExpressionMatch counted =
        QRegularExpression(QStringLiteral("killat: (\\d+) calls")).match(whole.errors);
    ASSERT_TRUE(counted.hasMatch()) << S(whole.errors);
    const int total = counted.captured(1).toInt();
    // A copy needs at least an open, a write and a rename.
    ASSERT_GE(total, 3) << "open, write and the rename at least";
    // Stores the call count in the test's XML output.
    RecordProperty("fileCalls", total);
    // Removed so that the first killed run starts without a copy.
    ASSERT_TRUE(RemoveRecoveryCopy(admission()));

    // The child is killed at call 1, then 2, and so on up to the last call counted above.
    for (int at = 1; at <= total; ++at) {
        SCOPED_TRACE(at);
        QList<QPair<QString, QString>> killed = calls;
        killed.append({QStringLiteral("KILLAT_AT"), QString::number(at)});
        const ChildEnd end = endChild(QStringLiteral("record"), SIGTERM, 0, killed);
        ASSERT_TRUE(end.ready) << S(end.errors);
        EXPECT_EQ(end.status, QProcess::CrashExit) << "killed at call " << at;
        EXPECT_EQ(bytes(admission()), before);
        // Either no copy yet, or the whole one: never a part of it under its name.
        if (RecoveryCopyExists(admission())) {
            EXPECT_TRUE(copyText(admission()).contains(kTyped)) << S(copyText(admission()));
        }
        EXPECT_EQ(PatientRecordKeys(run.path(), QStringLiteral("王五"), 101), keys);
        // Its result is ignored, since there may be no copy to remove.
        RemoveRecoveryCopy(admission());
    }
}

TEST_F(SessionEndTest, CopyThatCannotBeWrittenKeepsTheProgramRunning)
{
    ReadOnlyDirectory locked(run.file(QStringLiteral("病历库")));
    // e.g. when permissions are not enforced for this user.
    if (!locked.isReadOnly())
        GTEST_SKIP() << "this file system cannot make a folder read-only";
    const QByteArray before = bytes(admission());
    // The first SIGTERM finds no place for the copy: the program tells it and stays, so that the
    // doctor can still save; the second one ends it.
    const ChildEnd end = endChild(QStringLiteral("record"), SIGTERM, 1);
    ASSERT_TRUE(end.ready) << S(end.errors);
    // The program reports on stderr that the copy could not be written.
    EXPECT_TRUE(end.errors.contains(QStringLiteral("恢复副本无法写入"))) << S(end.errors);
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(bytes(admission()), before);
    EXPECT_FALSE(RecoveryCopyExists(admission()));
}

/** What the doctor does with an offered copy, and what is left afterwards. */
struct AnswerCase {
    const char *name;
    std::deque<Prompter::Answer> answers;  // the offer first, then what the steps ask
    std::function<void(SessionEndTest &)> then;  // after the record is shown
    bool copyStays;
    bool recordHoldsTyping;
};

// The using declarations make these protected members public, so the lambdas in kAnswerCases,
// outside the class, can reach them through a static_cast.
class SessionEndAnswerTest : public SessionEndTest, public ::testing::WithParamInterface<AnswerCase> {
public:
    using SessionEndTest::action;
    using SessionEndTest::window;
};

TEST_P(SessionEndAnswerTest, CopyGoesOnlyWhenTheDoctorDecides)
{
    const AnswerCase &c = GetParam();
    const ChildEnd end = endChild(QStringLiteral("record"), SIGTERM);
    ASSERT_TRUE(end.ready) << S(end.errors);
    ASSERT_TRUE(RecoveryCopyExists(admission()));

    nextStart();
    // The answers are used up in order: the offer first, then whatever the step in then asks.
    prompter.messageAnswers = c.answers;
    selectInHospital(QStringLiteral("王五"));
    // Exactly one offer, made when the patient is selected.
    ASSERT_EQ(offers().size(), 1);
    c.then(*this);

    EXPECT_EQ(RecoveryCopyExists(admission()), c.copyStays);
    EXPECT_EQ(fileText(admission()).contains(kTyped), c.recordHoldsTyping) << S(fileText(admission()));
    EXPECT_TRUE(prompter.messageAnswers.empty()) << "every scripted answer was asked for";
}

// Leaving the restored, modified record asks whether to save it, and the scripted answer decides.
const auto kSwitchToProgressNote = [](SessionEndTest &t) {
    static_cast<SessionEndAnswerTest &>(t).window->recordTabs()->setCurrentIndex(1);
};

// A copy goes only when saved, discarded, given up or deleted with its record; Cancel on the offer
// or on leaving keeps it; only a save puts the typing into the file.
const AnswerCase kAnswerCases[] = {
    {"RestoreThenSave", {Prompter::Answer::Restore},
     [](SessionEndTest &t) { static_cast<SessionEndAnswerTest &>(t).action(QStringLiteral("OnMenuSave"))->trigger(); },
     false, true},
    {"RestoreThenDoNotSave", {Prompter::Answer::Restore, Prompter::Answer::Discard}, kSwitchToProgressNote,
     false, false},
    {"RestoreThenCancelLeaving", {Prompter::Answer::Restore, Prompter::Answer::Cancel}, kSwitchToProgressNote,
     true, false},
    {"GiveUp", {Prompter::Answer::Discard}, [](SessionEndTest &) {}, false, false},
    {"Unanswered", {Prompter::Answer::Cancel}, [](SessionEndTest &) {}, true, false},
    {"RestoreThenDeleteRecord", {Prompter::Answer::Restore, Prompter::Answer::Ok},
     [](SessionEndTest &t) { static_cast<SessionEndAnswerTest &>(t).window->recordView().OnDeleteRecordDocument(); },
     false, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, SessionEndAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionEndTest, UnansweredCopyIsOfferedAgainWhenTheRecordIsShownAgain)
{
    const ChildEnd end = endChild(QStringLiteral("record"), SIGTERM);
    ASSERT_TRUE(end.ready) << S(end.errors);
    nextStart();
    selectInHospital(QStringLiteral("王五"));
    // The first switch leaves an unmodified record, so no answer is scripted yet; Restore then
    // serves the second offer on return to tab 0.
    window->recordTabs()->setCurrentIndex(1);  // nothing typed: leaving asks nothing
    prompter.messageAnswers = {Prompter::Answer::Restore};
    window->recordTabs()->setCurrentIndex(0);
    // One offer on the first showing and one on the return.
    EXPECT_EQ(offers().size(), 2);
    EXPECT_TRUE(shownText().contains(kTyped));
}

TEST_F(SessionEndTest, SavedFormatTemplateTakesItsCopyAway)
{
    const ChildEnd end = endChild(QStringLiteral("template"), SIGTERM);
    ASSERT_TRUE(end.ready) << S(end.errors);
    ASSERT_TRUE(RecoveryCopyExists(progressTemplate()));
    nextStart();
    // Restore serves the offer; Ok serves the question asked after 按钮1 is clicked.
    prompter.messageAnswers = {Prompter::Answer::Restore, Prompter::Answer::Ok};
    action(QStringLiteral("OnMenuTemplateFirstProgressNote"))->trigger();
    get<QPushButton>(QStringLiteral("按钮1"))->click();
    // Saving the template writes the typing into the file and removes its copy.
    EXPECT_FALSE(RecoveryCopyExists(progressTemplate()));
    EXPECT_TRUE(fileText(progressTemplate()).contains(kTyped));
}

} // namespace
