// Opening a record from the record library and a user template, the patient header fill, and
// saving the shown document as a user template.
#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "layoutfixture.h"

#include "diagnosisinputwindow.h"
#include "documentcommands.h"
#include "recordlibrary.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// Only name, number and bed are set. The header lines tested below use no other fields.
PatientInfo Sample()
{
    PatientInfo p;
    p.patientName = QStringLiteral("周平");
    p.inpatientNumber = 501;
    p.bedNumber = 12;
    return p;
}

TEST(PatientHeader, NameLinesAndContinuationHeaderKeepTheirExactBlanks)
{
    const PatientInfo p = Sample();
    // The record-library form starts with a space and pads with 11, 16 and 4 blanks.
    EXPECT_EQ(PatientNameLine(NameLineForm::RecordLibrary, p),
              QStringLiteral(" 姓名：周平") + QString(11, u' ') + QStringLiteral("科室：骨伤康复科")
                  + QString(16, u' ') + QStringLiteral("床号：12") + QString(4, u' ')
                  + QStringLiteral("住院号：501"));
    // The user-template form has no leading space and pads with 13, 14 and 2 blanks.
    EXPECT_EQ(PatientNameLine(NameLineForm::UserTemplate, p),
              QStringLiteral("姓名：周平") + QString(13, u' ') + QStringLiteral("科室：骨伤康复科")
                  + QString(14, u' ') + QStringLiteral("床号：12") + QString(2, u' ')
                  + QStringLiteral("住院号：501"));
    // The continuation header is 32 blanks, the hospital name and a CRLF. A name line follows with
    // 9, 15 and 4 blanks.
    EXPECT_EQ(DepartmentContinuationHeader(QStringLiteral("仁和医院"), p),
              QString(32, u' ') + QStringLiteral("仁和医院病历续页\r\n 姓名：周平") + QString(9, u' ')
                  + QStringLiteral("科室：骨伤康复科") + QString(15, u' ') + QStringLiteral("床号：12")
                  + QString(4, u' ') + QStringLiteral("住院号：501"));
}

// By record key, never by caption: the captions 术后记录 and 病历讨论 belong to no tab.
TEST(PatientHeader, ContinuationTypesAndTheirCopiesTakeTheContinuationHeader)
{
    // Keys are matched as base keys or copies with a number suffix starting at 2, such as 术后病程2
    // and 术后病程12.
    for (const char16_t *key : {u"病程记录", u"出院记录", u"术后病程", u"术后病程2", u"术后病程12",
                                u"急危重病例讨论", u"急危重病例讨论3", u"死亡病例讨论"})
        EXPECT_TRUE(TakesContinuationHeader(QString::fromUtf16(key))) << S(QString::fromUtf16(key));
    // Rejected: a suffix of 1 or with a leading zero (术后病程1, 术后病程02), a numbered copy of 病程记录,
    // captions that are not keys, a leading space, and the empty key.
    for (const char16_t *key : {u"住院病历", u"手术记录", u"手术记录2", u"死亡记录", u"术后病程1",
                                u"术后病程02", u"病程记录2", u"术后记录", u"病历讨论", u" 病程记录", u""})
        EXPECT_FALSE(TakesContinuationHeader(QString::fromUtf16(key))) << S(QString::fromUtf16(key));
}

// A diagnosis typed into the name may never take the file out of 病历模板.
TEST(UserTemplateFileName, TypedTextThatWouldChangeThePathIsRefused)
{
    const QString run = QStringLiteral("/运行");
    // Refused cases must give an empty path and a non-empty error. Accepted ones give
    // <run>/病历模板/<name><diagnosis><caption>.ewd, for example /运行/病历模板/周平锁骨骨折住院病历.ewd.
    const struct {
        QString diagnosis;
        bool refused;
    } cases[] = {
        {QStringLiteral("锁骨骨折"), false},
        {QString(), false}, // no check asked: <name><caption>.ewd
        {QStringLiteral("./骨折"), true},
        {QStringLiteral("../../格式模板/病程记录"), true},
        {QStringLiteral("骨折\\其他"), true},
        {QStringLiteral("骨折") + QChar(0), true},
        {QStringLiteral("."), true},
        {QStringLiteral(".."), true},
        {QStringLiteral("骨折.."), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(S(c.diagnosis));
        const UserTemplateName name =
            UserTemplateFileName(run, QStringLiteral("周平"), c.diagnosis, QStringLiteral("住院病历"));
        EXPECT_EQ(name.path.isEmpty(), c.refused);
        EXPECT_EQ(name.error.isEmpty(), !c.refused);
        if (!c.refused)
            EXPECT_EQ(name.path, QStringLiteral("/运行/病历模板/周平") + c.diagnosis
                                     + QStringLiteral("住院病历.ewd"));
    }
    // A separator in the patient name is refused the same way.
    EXPECT_TRUE(UserTemplateFileName(run, QStringLiteral("a/b"), QStringLiteral("骨折"),
                                     QStringLiteral("住院病历"))
                    .path.isEmpty());
}

class RecordLibraryTest : public LayoutTest {
protected:
    // Both patients are added to 在院病人. 周平 gets his own admission record so the window has a tab
    // for him. 吴刚's record is the file the library command will open.
    void SetUp() override
    {
        LayoutTest::SetUp();
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"), zhou));
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"), other));
        // The other patient's admission record is the document the user opens.
        writeFromTemplate(otherRecord(), QStringLiteral("男西医住院病历"));
        writeFromTemplate(record(QStringLiteral("住院病历")), QStringLiteral("男西医住院病历"));
    }
    // Paths follow name, number and key. For example, 住院病历 gives 病历库/周平501住院病历.ewd.
    QString record(const QString &key) const
    {
        return run.file(QStringLiteral("病历库/周平501") + key + QStringLiteral(".ewd"));
    }
    QString otherRecord() const { return run.file(QStringLiteral("病历库/吴刚502住院病历.ewd")); }
    // Queues one accepted answer for the next file dialog, pointing at path.
    void answerFile(const QString &path) { prompter.fileAnswers.push_back({true, path, 0}); }
    // Finds the tab by caption. A missing caption is a non-fatal failure, and the current tab
    // stays as it was.
    void switchToTab(const QString &caption)
    {
        RecordTabRow *tabs = window->recordTabs();
        for (int i = 0; i < tabs->TabsGetCount(); ++i)
            if (tabs->TabsGetCaption(i) == caption) {
                tabs->setCurrentIndex(i);
                return;
            }
        ADD_FAILURE() << "no tab " << S(caption);
    }
    QString headerText() const { return shown().header()->toPlainText(); }

    LayoutPatient zhou{.number = 501, .name = QStringLiteral("周平"), .sex = QStringLiteral("男"),
                       .age = 35, .address = QStringLiteral("城关镇东街"), .bed = 12};
    LayoutPatient other{.number = 502, .name = QStringLiteral("吴刚"), .age = 61, .bed = 3};
};

TEST_F(RecordLibraryTest, OpenRecordLibraryRewritesTab4AndTheNameLine)
{
    open();
    selectInHospital(QStringLiteral("周平"));
    answerFile(otherRecord());
    action(QStringLiteral("OnMenuOpenRecordLibrary"))->trigger();

    // The file dialog is the only prompt. Its initial folder is compared after cleanPath so
    // separators and trailing slashes do not matter.
    ASSERT_EQ(prompter.calls.size(), 1);
    const auto &dialog = prompter.calls[0].dialog;
    EXPECT_EQ(prompter.calls[0].kind, ScriptedPrompter::Call::OpenFile);
    EXPECT_EQ(dialog.filter, QStringLiteral("病历(*.ewd)|*.ewd"));
    EXPECT_EQ(dialog.title, QStringLiteral("病历模板"));
    EXPECT_EQ(QDir::cleanPath(dialog.initialFolder), QDir::cleanPath(run.file(QStringLiteral("病历库"))));

    const doc::EwdDocument &d = shown();
    // Both admission cells take the date with its hour. The fixture's admission hour shows as 8时.
    const QString admitted = DateHourText(zhou.admitted);
    EXPECT_TRUE(admitted.endsWith(QStringLiteral("8时"))) << S(admitted);
    // Cells of table Tab4 filled from 周平: name, sex, address, age with 岁, and the admission in two
    // places. Every other listed cell must be empty even though 吴刚's record was loaded.
    const struct {
        int row, column;
        QString text;
    } cells[] = {
        {1, 2, QStringLiteral("周平")}, {1, 5, {}}, {2, 3, QStringLiteral("男")},
        {2, 5, QStringLiteral("城关镇东街")}, {3, 2, QStringLiteral("35岁")}, {3, 5, {}},
        {4, 2, {}}, {4, 5, admitted}, {5, 2, {}}, {5, 5, admitted}, {6, 2, {}}, {6, 5, {}},
        {7, 3, {}}, {7, 5, {}},
    };
    for (const auto &cell : cells)
        EXPECT_EQ(CellText(d, QStringLiteral("Tab4"), cell.row, cell.column), cell.text)
            << cell.row << "," << cell.column;
    // The name line in Tab5 is rewritten in the record-library form for the current patient.
    EXPECT_EQ(CellText(d, QStringLiteral("Tab5"), 1, 1),
              PatientNameLine(NameLineForm::RecordLibrary, values.currentPatient));
    // Opening a library record marks nothing modified and saves nothing. The tab row still lists
    // only 周平's admission record.
    EXPECT_FALSE(window->documentComponent()->isModified());
    // Nothing is saved and the tabs still name the current patient's records.
    EXPECT_EQ(tabCaptions(), QStringList{QStringLiteral("住院病历")});
    EXPECT_EQ(window->recordTabs()->currentKey(), QStringLiteral("住院病历"));
}

struct HeaderCase {
    const char *what;
    QString key;
    // Also picks the expected header in the test below.
    bool continuation; // the tab's record takes the continuation header
};

class HeaderAfterOpen : public RecordLibraryTest, public ::testing::WithParamInterface<HeaderCase> {};

// Each case's what string becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Keys, HeaderAfterOpen,
    ::testing::Values(HeaderCase{"ProgressNote", QStringLiteral("病程记录"), true},
                      HeaderCase{"DischargeRecord", QStringLiteral("出院记录"), true},
                      HeaderCase{"PostOpProgressNote", QStringLiteral("术后病程"), true},
                      HeaderCase{"PostOpProgressNoteCopy", QStringLiteral("术后病程2"), true},
                      HeaderCase{"CriticalCaseDiscussion", QStringLiteral("急危重病例讨论"), true},
                      HeaderCase{"CriticalCaseDiscussionCopy", QStringLiteral("急危重病例讨论2"), true},
                      HeaderCase{"DeathCaseDiscussion", QStringLiteral("死亡病例讨论"), true},
                      HeaderCase{"SurgeryRecordKeepsItsOwn", QStringLiteral("手术记录"), false},
                      HeaderCase{"DeathRecordKeepsItsOwn", QStringLiteral("死亡记录"), false}),
    [](const auto &info) { return std::string(info.param.what); });

// Another patient's record opened on the tab and saved: the stored file carries this patient's
// header on the continuation types, and the loaded document's own header elsewhere.
TEST_P(HeaderAfterOpen, TheSavedRecordCarriesTheShownPatientsHeader)
{
    const HeaderCase &c = GetParam();
    // 周平 gets his own record under this key, so a tab with that caption exists to switch to.
    writeDocument(record(c.key), QStringLiteral("本人记录"));
    PatientInfo wu;
    wu.patientName = QStringLiteral("吴刚");
    wu.inpatientNumber = 502;
    wu.bedNumber = 3;
    const QString othersHeader = DepartmentContinuationHeader(QStringLiteral("仁和医院"), wu);
    doc::EwdDocument others;
    QTextCursor(others.body()).insertText(QStringLiteral("吴刚的记录"));
    // 吴刚's header is built in the continuation form with his data and set as header 0. A record
    // type that keeps its own header therefore carries his name.
    others.setHeaderText(othersHeader, 0);
    const QString source = run.file(QStringLiteral("病历库/吴刚502") + c.key + QStringLiteral(".ewd"));
    ASSERT_TRUE(doc::saveEwdFile(source, others));

    open();
    selectInHospital(QStringLiteral("周平"));
    switchToTab(c.key);
    ASSERT_EQ(window->recordTabs()->currentKey(), c.key);
    answerFile(source);
    action(QStringLiteral("OnMenuOpenRecordLibrary"))->trigger();
    // Saving stores the loaded document under 周平's key, replacing the 本人记录 file written above.
    window->recordView().OnMenuSave();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("文件保存成功！")});

    doc::EwdDocument saved;
    ASSERT_TRUE(doc::loadEwdFile(record(c.key), saved).ok);
    EXPECT_EQ(saved.body()->toPlainText(), QStringLiteral("吴刚的记录"));
    // Continuation keys get a header rebuilt for the current patient. The others keep the header
    // that came with the loaded file.
    const QString expected = c.continuation
                                 ? DepartmentContinuationHeader(QStringLiteral("仁和医院"), values.currentPatient)
                                 : othersHeader;
    // The saved header's plain text holds line feeds where the built header has CRLF, so the
    // expected text is converted before comparing.
    EXPECT_EQ(saved.header()->toPlainText(), QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (c.continuation) {
        EXPECT_TRUE(saved.header()->toPlainText().contains(QStringLiteral("姓名：周平")));
        EXPECT_FALSE(saved.header()->toPlainText().contains(QStringLiteral("吴刚")));
    }
}

// The re-read always looks in 在院病人: a changed in-hospital row is taken, a pending patient is not found.
TEST_F(RecordLibraryTest, RereadTakesTheInHospitalRowAndFindsNothingFromThePendingList)
{
    LayoutPatient pending{.number = 601, .name = QStringLiteral("郑红"), .sex = QStringLiteral("女"),
                          .age = 44, .bed = 21};
    // A pending patient with his own record, used after the first open to show that the re-read
    // does not look in 待结病人.
    ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("待结病人"), pending));
    writeDocument(run.file(QStringLiteral("病历库/郑红601住院病历.ewd")), QStringLiteral("待结"));
    open();
    selectInHospital(QStringLiteral("周平"));
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, library(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        DbOpenTable(set, QStringLiteral("在院病人"));
        ASSERT_EQ(DbFind(set, Criterion::equals(QStringLiteral("住院号"), QStringLiteral("501"))), 1);
        DbWriteInt(set, QStringLiteral("床号"), 40);
        ASSERT_EQ(DbUpdate(set), 1);
    }
    answerFile(otherRecord());
    action(QStringLiteral("OnMenuOpenRecordLibrary"))->trigger();
    // The open re-read 周平's in-hospital row: the current patient and the Tab5 name line show bed
    // 40.
    EXPECT_EQ(values.currentPatient.bedNumber, 40);
    EXPECT_TRUE(CellText(shown(), QStringLiteral("Tab5"), 1, 1).contains(QStringLiteral("床号：40")));

    window->patientList().OnShowPendingPatients();
    selectListed(QStringLiteral("郑红"));
    answerFile(otherRecord());
    action(QStringLiteral("OnMenuOpenRecordLibrary"))->trigger();
    // No 在院病人 row exists for 601, so the current patient and the Tab4 cells keep the values taken
    // when 郑红 was selected in the pending list.
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("郑红"));
    EXPECT_EQ(CellText(shown(), QStringLiteral("Tab4"), 1, 2), QStringLiteral("郑红"));
    EXPECT_EQ(CellText(shown(), QStringLiteral("Tab4"), 3, 2), QStringLiteral("44岁"));
    EXPECT_EQ(CellText(shown(), QStringLiteral("Tab5"), 1, 1),
              PatientNameLine(NameLineForm::RecordLibrary, values.currentPatient));
}

TEST_F(RecordLibraryTest, HiddenDocumentAreaStopsAfterSettingTheDialog)
{
    open();
    // No patient is selected, so the document area is hidden. The command only sets the dialog's
    // title and shows no file dialog.
    action(QStringLiteral("OnMenuOpenRecordLibrary"))->trigger();
    EXPECT_TRUE(prompter.calls.isEmpty());
    EXPECT_EQ(window->commonFileDialog()->settings.title, QStringLiteral("病历模板"));
}

TEST_F(RecordLibraryTest, SaveAsTemplateThenLoadItWithTheUserTemplateNameLine)
{
    open();
    selectInHospital(QStringLiteral("周平"));
    window->documentComponent()->DocInsertText(QStringLiteral("骨折常规查体"));
    // The diagnosis window is modal: answer it once it is up.
    QTimer::singleShot(0, window.get(), [this] {
        auto *dialog = window->findChild<DiagnosisInputWindow *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->size(), QSize(273, 126));
        QComboBox *box = dialog->diagnosisBox();
        // The box offers four diagnoses before the typed one replaces its edit text.
        EXPECT_EQ(box->count(), 4);
        EXPECT_EQ(box->itemText(3), QStringLiteral("骨盆骨折"));
        box->setEditText(QStringLiteral("锁骨骨折"));
        dialog->findChild<QPushButton *>(QStringLiteral("确定"))->click();
    });
    window->recordView().OnSaveAsTemplateButton();
    // The file name joins name, diagnosis and caption, as UserTemplateFileName builds it.
    const QString saved = run.file(QStringLiteral("病历模板/周平锁骨骨折住院病历.ewd"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("模板保存成功")});

    prompter.clear();
    // Clearing the document makes the later text check prove that the template itself was loaded.
    window->documentComponent()->document().clear();
    answerFile(saved);
    // The load button uses the queued answer, and its dialog starts in 病历模板.
    get<QPushButton>(QStringLiteral("超级按钮3"))->click();
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(QDir::cleanPath(prompter.calls[0].dialog.initialFolder),
              QDir::cleanPath(run.file(QStringLiteral("病历模板"))));
    EXPECT_TRUE(shownText().contains(QStringLiteral("骨折常规查体")));
    // After a template load, the name line takes the user-template form, not the record-library
    // one.
    EXPECT_EQ(CellText(shown(), QStringLiteral("Tab5"), 1, 1),
              PatientNameLine(NameLineForm::UserTemplate, values.currentPatient));
}

TEST_F(RecordLibraryTest, RefusedDiagnosisWritesNothingAndKeepsTheWindowOpen)
{
    open();
    selectInHospital(QStringLiteral("周平"));
    bool stillOpen = false;
    // Accepting the refused name leaves the window visible. Cancelling afterwards closes it so
    // OnSaveAsTemplateButton can return.
    QTimer::singleShot(0, window.get(), [this, &stillOpen] {
        auto *dialog = window->findChild<DiagnosisInputWindow *>();
        ASSERT_NE(dialog, nullptr);
        dialog->diagnosisBox()->setEditText(QStringLiteral("../../格式模板/病程记录"));
        dialog->OnDiagnosisInputOk();
        stillOpen = dialog->isVisible();
        dialog->OnDiagnosisInputCancel();
    });
    // Every file under the run directory is listed with its modification time, before and after.
    // Sorted equal lists mean nothing was created, removed or rewritten.
    QStringList before;
    for (QDirIterator it(run.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        before << it.next() + QString::number(QFileInfo(it.filePath()).lastModified().toMSecsSinceEpoch());
    window->recordView().OnSaveAsTemplateButton();
    EXPECT_TRUE(stillOpen);
    // The refusal is the only message, and it contains 模板未保存.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].contains(QStringLiteral("模板未保存"))) << S(prompter.messages()[0]);
    QStringList after;
    for (QDirIterator it(run.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        after << it.next() + QString::number(QFileInfo(it.filePath()).lastModified().toMSecsSinceEpoch());
    before.sort();
    after.sort();
    EXPECT_EQ(after, before);
}

// A template loaded into the hidden area would be filled and then saved unseen: refused instead.
TEST_F(RecordLibraryTest, LoadTemplateWithTheDocumentAreaHiddenIsRefusedAndLoadsNothing)
{
    const QString saved = run.file(QStringLiteral("病历模板/模板.ewd"));
    writeFromTemplate(saved, QStringLiteral("女西医住院病历"));
    // open() without selecting a patient leaves the document area hidden.
    open();
    values.currentPatient.patientName = QStringLiteral("当前值");
    answerFile(saved);
    const QString before = shownText();
    // The load is refused with a message before any file dialog is shown, and the shown text is
    // left unchanged.
    window->recordView().OnLoadTemplateButton();
    EXPECT_TRUE(window->documentComponent()->isHidden());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病历未打开，无法调用模板！")});
    for (const auto &call : prompter.calls)
        EXPECT_NE(call.kind, ScriptedPrompter::Call::OpenFile);
    EXPECT_EQ(shownText(), before);
}

} // namespace
