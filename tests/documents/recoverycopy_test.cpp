// Recovery copies: written beside their file and never over it, private to the ward's account,
// never listed as a record, and offered with 恢复 / 放弃 when the file is shown again.
#include "recordfiles.h"
#include "recoverycopy.h"

#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "readonlydir.h"
#include "scriptedprompter.h"
#include "testrundir.h"
#include "wardrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvalen;
using corvalen::test::S;
using corvalen::test::ScriptedPrompter;

namespace {

// The record is saved holding kStored; kTyped stands for unsaved typing after it, so the body text
// shows which one was loaded.
const QString kStored = QStringLiteral("入院时情况：神清");
const QString kTyped = QStringLiteral("今日查房：患者诉疼痛减轻");

class RecoveryCopyTest : public ::testing::Test {
protected:
    // Every test starts with its own run folder and a saved record for 李明, number 1001, key 病程记录.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(run.file(QStringLiteral("病历库"))));
        record = RecordFileName(run.path(), QStringLiteral("李明"), 1001, QStringLiteral("病程记录"));
        write(record, kStored);
    }
    // An ASSERT in this helper ends only the helper; SetUp goes on after a failed save.
    static void write(const QString &path, const QString &text)
    {
        doc::EwdDocument document;
        QTextCursor(document.body()).insertText(text);
        ASSERT_TRUE(doc::saveEwdFile(path, document)) << S(path);
    }
    // A marker text is returned instead of failing, so a comparison shows which file could not be
    // read.
    static QString text(const QString &path)
    {
        doc::EwdDocument document;
        // The copy is a .ewd file under another name: read by its bytes.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !doc::loadEwdData(file.readAll(), document))
            return QStringLiteral("<无法读取>");
        return document.body()->toPlainText();
    }
    // An unreadable file gives empty bytes.
    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Only the permission bits are returned, or 0 when stat fails, so a missing file never matches
    // 0600.
    static unsigned mode(const QString &path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
    /** A document holding the stored text with the typed one after it, modified. */
    static void typeInto(doc::EwdDocument &document)
    {
        // The document is new, so its body ends up as the stored text followed by the typed one.
        QTextCursor cursor(document.body());
        cursor.insertText(kStored + kTyped);
    }

    test::TestRunDir run;
    QString record;
};

TEST_F(RecoveryCopyTest, CopyLiesBesideTheRecordUnderItsWholeName)
{
    // The suffix goes after the whole name, so .ewd stays in the copy's name.
    EXPECT_EQ(RecoveryCopyPath(record), record + QStringLiteral(".恢复"));
    EXPECT_EQ(QFileInfo(RecoveryCopyPath(record)).dir(), QFileInfo(record).dir());
    // An empty record path gives an empty copy path.
    EXPECT_EQ(RecoveryCopyPath(QString()), QString());
}

TEST_F(RecoveryCopyTest, WritingLeavesTheRecordAsItWasAndTheCopyPrivate)
{
    // The record's bytes are taken first, so any write to it would show below.
    const QByteArray before = bytes(record);
    // An earlier copy left readable by others (an older copy tool, a restored backup) is replaced
    // by a private one; the umask of a ward account commonly lets others read.
    QFile old(RecoveryCopyPath(record));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    ::chmod(QFile::encodeName(old.fileName()).constData(), 0644);
    // Umask 022 leaves read bits for group and others, so a 0600 result shows the mode comes from
    // the write and not the umask.
    const mode_t umaskBefore = ::umask(022);

    doc::EwdDocument document;
    typeInto(document);
    const RecoveryWrite written = WriteRecoveryCopy(record, document);
    ::umask(umaskBefore);

    // The umask is restored before any assertion can end the test early and leave it changed.
    ASSERT_TRUE(written) << S(written.error);
    EXPECT_EQ(bytes(record), before);
    EXPECT_EQ(text(RecoveryCopyPath(record)), kStored + kTyped);
    EXPECT_EQ(mode(RecoveryCopyPath(record)), 0600u);
    // Nothing but the record and its copy: no temporary file is left behind.
    EXPECT_EQ(QDir(run.file(QStringLiteral("病历库"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(RecoveryCopyTest, NewCopyIsPrivateWhateverTheUmask)
{
    // With umask 0 nothing is masked off, so owner-only access must come from the write itself.
    const mode_t umaskBefore = ::umask(0);
    doc::EwdDocument document;
    typeInto(document);
    const RecoveryWrite written = WriteRecoveryCopy(record, document);
    ::umask(umaskBefore);
    ASSERT_TRUE(written) << S(written.error);
    EXPECT_EQ(mode(RecoveryCopyPath(record)), 0600u);
}

TEST_F(RecoveryCopyTest, FailedWriteIsToldAndKeepsTheEarlierCopy)
{
    doc::EwdDocument first;
    QTextCursor(first.body()).insertText(QStringLiteral("第一次"));
    // This first copy must exist, so there is an earlier copy for the failed write to keep.
    ASSERT_TRUE(WriteRecoveryCopy(record, first));
    const QByteArray earlier = bytes(RecoveryCopyPath(record));
    const QByteArray stored = bytes(record);

    // The folder stays read-only while locked lives; where that cannot be done the test is skipped
    // instead of passing for the wrong reason.
    test::ReadOnlyDirectory locked(run.file(QStringLiteral("病历库")));
    if (!locked.isReadOnly())
        GTEST_SKIP() << "this file system cannot make a folder read-only";
    doc::EwdDocument second;
    typeInto(second);
    const RecoveryWrite written = WriteRecoveryCopy(record, second);
    // A failed write converts to false and carries the message shown to the user.
    EXPECT_FALSE(written);
    EXPECT_EQ(written.error, QStringLiteral("恢复副本无法写入，修改仍只在屏幕上。"));
    // Both the earlier copy and the record stay unchanged byte for byte.
    EXPECT_EQ(bytes(RecoveryCopyPath(record)), earlier);
    EXPECT_EQ(bytes(record), stored);
}

TEST_F(RecoveryCopyTest, CopyIsNeverListedAsARecord)
{
    doc::EwdDocument document;
    typeInto(document);
    ASSERT_TRUE(WriteRecoveryCopy(record, document));
    // Only the record's key is listed, although its copy lies in the same folder.
    EXPECT_EQ(PatientRecordKeys(run.path(), QStringLiteral("李明"), 1001),
              QStringList{QStringLiteral("病程记录")});
    EXPECT_FALSE(IsPatientRecordKey(QStringLiteral("病程记录.ewd.恢复")));
}

TEST(RecoveryOfferText, NamesWhatAndWhen)
{
    const QDateTime when(QDate(2026, 12, 15), QTime(19, 50, 12));
    // The time is shown to the minute, so 19:50:12 reads 19:50; lines end in CRLF, and only the
    // noun differs between record and format template.
    EXPECT_EQ(RecoveryOfferText(RecoveredKind::Record, when),
              QStringLiteral("此病历有一份恢复副本：程序于2026-12-15 19:50结束时，修改尚未保存。\r\n\r\n"
                             "恢复：显示恢复副本的内容，保存后替换原病历。\r\n"
                             "放弃：删除恢复副本，显示原病历。"));
    EXPECT_EQ(RecoveryOfferText(RecoveredKind::FormatTemplate, when),
              QStringLiteral("此格式模板有一份恢复副本：程序于2026-12-15 19:50结束时，修改尚未保存。\r\n\r\n"
                             "恢复：显示恢复副本的内容，保存后替换原格式模板。\r\n"
                             "放弃：删除恢复副本，显示原格式模板。"));
}

/** One answer to the offer, and what it leaves. */
struct OfferCase {
    const char *name;
    Prompter::Answer answer;
    // The value the offer returns for this answer.
    RecoveryChoice choice;
    // Whether the copy file still exists after the offer.
    bool copyStays;
    // Whether the component shows the copy's text instead of the stored one.
    bool showsCopy;
};

// Each answer reuses the fixture's saved record and helpers.
class RecoveryOfferTest : public RecoveryCopyTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(RecoveryOfferTest, AnswerDecidesWhatIsShownAndWhetherTheCopyStays)
{
    const OfferCase &c = GetParam();
    doc::EwdDocument typed;
    typeInto(typed);
    ASSERT_TRUE(WriteRecoveryCopy(record, typed));
    ScriptedPrompter prompter;
    doc::DocumentComponent component(&prompter);
    // The record is opened first, so the component shows kStored before the offer.
    component.DocOpenFile(record);
    // The answer is queued after opening, so it answers the offer below.
    prompter.messageAnswers = {c.answer};
    // The expected text uses the copy's modification time, the time the offer names.
    const QString offer =
        RecoveryOfferText(RecoveredKind::Record, QFileInfo(RecoveryCopyPath(record)).lastModified());

    EXPECT_EQ(OfferRecoveryCopy(record, RecoveredKind::Record, component, &prompter, nullptr), c.choice);

    // Exactly one message is shown, with 恢复 / 放弃 buttons and a question icon.
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].text, offer);
    EXPECT_EQ(prompter.calls[0].buttons, Prompter::Buttons::RestoreDiscard);
    EXPECT_EQ(prompter.calls[0].icon, Prompter::Icon::Question);
    // Restore keeps the copy and only Discard deletes it; Cancel leaves it for a later offer.
    EXPECT_EQ(RecoveryCopyExists(record), c.copyStays);
    EXPECT_EQ(component.body()->toPlainText(), c.showsCopy ? kStored + kTyped : kStored);
    // Restored text is unsaved typing: leaving it asks, 保存 writes it.
    EXPECT_EQ(component.isModified(), c.showsCopy);
    EXPECT_EQ(text(record), kStored) << "the offer never writes the record";
}

const OfferCase kOfferCases[] = {
    {"Restore", Prompter::Answer::Restore, RecoveryChoice::Restored, true, true},
    {"Discard", Prompter::Answer::Discard, RecoveryChoice::Discarded, false, false},
    {"Unanswered", Prompter::Answer::Cancel, RecoveryChoice::Undecided, true, false},
};

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(Answers, RecoveryOfferTest, ::testing::ValuesIn(kOfferCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecoveryCopyTest, NoCopyAsksNothing)
{
    ScriptedPrompter prompter;
    doc::DocumentComponent component(&prompter);
    component.DocOpenFile(record);
    // With no copy file the offer returns NoCopy and shows nothing.
    EXPECT_EQ(OfferRecoveryCopy(record, RecoveredKind::Record, component, &prompter, nullptr),
              RecoveryChoice::NoCopy);
    EXPECT_TRUE(prompter.calls.isEmpty());
}

TEST_F(RecoveryCopyTest, DamagedCopyIsToldAndKept)
{
    QFile damaged(RecoveryCopyPath(record));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // These bytes do not load as a document, so restoring must fail.
    damaged.write("PK\x03\x04 not a whole archive");
    damaged.close();
    ScriptedPrompter prompter;
    doc::DocumentComponent component(&prompter);
    component.DocOpenFile(record);
    prompter.messageAnswers = {Prompter::Answer::Restore};

    EXPECT_EQ(OfferRecoveryCopy(record, RecoveredKind::Record, component, &prompter, nullptr),
              RecoveryChoice::Undecided);
    // The first message is the offer; the second tells that the copy is damaged.
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages().value(1), doc::ewdtext::damaged);
    // The damaged copy is kept, and the record stays shown and unmodified, so the result is
    // Undecided.
    EXPECT_TRUE(RecoveryCopyExists(record));
    EXPECT_EQ(component.body()->toPlainText(), kStored);
    EXPECT_FALSE(component.isModified());
}

} // namespace
