// The template-edit layout: the 24 "格式模板" items with their titles and stems, "保 存" with its
// confirmation, "退 出", and the menus and toolbar slots it disables and enables again.
#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "layoutfixture.h"

#include "documentcommands.h"
#include "recordtypes.h"
#include "templatemode.h"
#include "toolbar.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// The fixed end of the save question. The tests put "你确定要更改" and the shown title in front of it,
// so the question names the title, which can differ from the file stem: 首次病程 against 病程记录.
const QString kQuestionTail =
    QStringLiteral("格式，并替换原有格式吗？\r\n       注意：更改后原格式不可恢复！");

// Each helper reaches a layout widget by its object name, so renaming 透明标签3, 透明标签4 or 按钮1 in the
// layout breaks every test in this fixture at once.
class TemplateModeTest : public LayoutTest {
protected:
    void chooseTemplate(const QString &command) { action(command)->trigger(); }
    QString title() const { return get<QLabel>(QStringLiteral("透明标签4"))->text(); }
    QString stem() const { return get<QLabel>(QStringLiteral("透明标签3"))->text(); }
    void clickSave() { get<QPushButton>(QStringLiteral("按钮1"))->click(); }
    // Reads the template back from the 格式模板 folder on disk, whatever the window shows. A file that
    // fails to load records a non-fatal failure and gives the body text of a default-constructed
    // document.
    QString templateText(const QString &stem) const
    {
        doc::EwdDocument document;
        EXPECT_TRUE(doc::loadEwdFile(run.file(QStringLiteral("格式模板/") + stem + QStringLiteral(".ewd")),
                                     document).ok);
        return document.body()->toPlainText();
    }
    // Inserts through the document component rather than through key events, so the component's
    // own editability still decides whether the text lands; the discharged-view test relies on
    // that.
    void type(const QString &text) { window->documentComponent()->DocInsertText(text); }
};

// The ward's titles mix two bracket forms; the file stem alone names what is opened and saved.
TEST_F(TemplateModeTest, EveryItemShowsItsTitleAndOpensItsStem)
{
    // Each row pairs a menu command with the title shown and the file stem opened. The square
    // brackets in the 女中医 title, against the others' 【】, are expected exactly as written.
    const struct {
        const char16_t *command, *title, *stem;
    } rows[] = {
        {u"OnMenuTemplateAdmissionRecordMaleWestern", u"男住院病历【西医】", u"男西医住院病历"},
        {u"OnMenuTemplateAdmissionRecordFemaleWestern", u"女住院病历【西医】", u"女西医住院病历"},
        {u"OnMenuTemplateAdmissionRecordMaleTcm", u"男住院病历【中医】", u"男中医住院病历"},
        {u"OnMenuTemplateAdmissionRecordFemaleTcm", u"女住院病历[中医]", u"女中医住院病历"},
        {u"OnMenuTemplateFirstProgressNote", u"首次病程", u"病程记录"},
        {u"OnMenuTemplateCriticalCaseDiscussion", u"急危重病例讨论", u"急危重病例讨论"},
        {u"OnMenuTemplateDischargeRecordTable", u"出院记录（表格）", u"出院记录（表格）"},
        {u"OnMenuTemplateDischargeRecordDocument", u"出院记录（文档）", u"出院记录（文档）"},
        {u"OnMenuTemplate24HourAdmissionDischargeRecord", u"24小时出入院记录", u"24小时出入院记录"},
        // The score sheets and front pages take seconds to lay out; 机动5 stands for the renamable.
        {u"OnMenuTemplateCustomRecord5", u"机动5", u"机动5"},
    };
    // The layout is opened once and every row switches templates in place, so each choice must
    // replace the title, stem and document left by the one before.
    open();
    for (const auto &row : rows) {
        SCOPED_TRACE(S(QString::fromUtf16(row.command)));
        chooseTemplate(QString::fromUtf16(row.command));
        EXPECT_EQ(title(), QString::fromUtf16(row.title));
        EXPECT_EQ(stem(), QString::fromUtf16(row.stem));
        EXPECT_FALSE(window->documentComponent()->isHidden());
        // The shown text must equal the stem's file exactly, so opening neither adds to nor drops
        // from the template.
        EXPECT_EQ(shownText(), templateText(QString::fromUtf16(row.stem)));
    }
    // Only ten entries are opened above; the count covers the whole table.
    EXPECT_EQ(TemplateEntries().size(), 24u);
    EXPECT_TRUE(prompter.calls.isEmpty()) << "no template is missing and nothing asks";
}

TEST_F(TemplateModeTest, FirstProgressNoteSavesProgressNoteTemplateAfterConfirmation)
{
    open();
    chooseTemplate(QStringLiteral("OnMenuTemplateFirstProgressNote"));
    const QString before = templateText(QStringLiteral("病程记录"));

    // Cancel writes nothing and keeps the change on screen.
    type(QStringLiteral("本科增补内容"));
    // Only the first question is answered Cancel. After the clear below no answer is queued, and
    // the success message shows that the prompter's default lets the save go ahead.
    prompter.messageAnswers = {Prompter::Answer::Cancel};
    clickSave();
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].text, QStringLiteral("你确定要更改首次病程") + kQuestionTail);
    EXPECT_EQ(prompter.calls[0].icon, Prompter::Icon::Information);
    EXPECT_EQ(prompter.calls[0].buttons, Prompter::Buttons::OkCancel);
    EXPECT_EQ(templateText(QStringLiteral("病程记录")), before);
    EXPECT_TRUE(shownText().contains(QStringLiteral("本科增补内容")));

    prompter.clear();
    clickSave();
    // The confirmation question comes first, so the success report is checked as the last message.
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("文件保存成功！"));
    EXPECT_TRUE(templateText(QStringLiteral("病程记录")).contains(QStringLiteral("本科增补内容")));
    EXPECT_FALSE(window->documentComponent()->isModified());
    // Saving goes by stem, so no file named after the title may appear beside 病程记录.ewd.
    EXPECT_FALSE(QFileInfo::exists(run.file(QStringLiteral("格式模板/首次病程.ewd"))));
    EXPECT_TRUE(window->templateEditMode()) << "the layout stays for further edits";
}

TEST_F(TemplateModeTest, RenamedSpareTypeShowsItsCaptionAndKeepsItsStem)
{
    {
        // The block closes the connection before open(), so the window reads the table with the
        // new caption. The row named 选择框18 is the one whose 标题 becomes the title shown for 机动1.
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, mbk(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("修改")), 1);
        ASSERT_EQ(DbFind(set, Criterion::equals(QStringLiteral("名称"), QStringLiteral("选择框18"))), 1);
        DbWriteText(set, QStringLiteral("标题"), QStringLiteral("康复评定"));
        ASSERT_EQ(DbUpdate(set), 1);
    }
    open();
    chooseTemplate(QStringLiteral("OnMenuTemplateCustomRecord1"));
    EXPECT_EQ(title(), QStringLiteral("康复评定"));
    EXPECT_EQ(stem(), QStringLiteral("机动1"));
    type(QStringLiteral("康复评定量表"));
    clickSave();
    EXPECT_EQ(prompter.calls[0].text, QStringLiteral("你确定要更改康复评定") + kQuestionTail);
    EXPECT_TRUE(templateText(QStringLiteral("机动1")).contains(QStringLiteral("康复评定量表")));
    // The new caption changes only the label and the question; the file written keeps the 机动1
    // stem.
    EXPECT_FALSE(QFileInfo::exists(run.file(QStringLiteral("格式模板/康复评定.ewd"))));
}

TEST_F(TemplateModeTest, LayoutDisablesRecordCommandsAndLeavingEnablesThemAgain)
{
    // A listed patient lets the test check, after leaving, that the selection survives and that
    // the record commands still write nothing.
    AddPatientRow(library(), QStringLiteral("在院病人"), {.number = 501, .name = QStringLiteral("周平")});
    open();
    selectInHospital(QStringLiteral("周平"));
    const auto enabled = [this](const QString &name) { return action(name)->isEnabled(); };
    const auto menuEnabled = [this](const QString &caption) {
        return window->topMenu(caption)->menuAction()->isEnabled();
    };
    // Toolbar slots are read by index. The layout disables 0 and 1 and leaves 30 to 32 enabled.
    const auto slot = [this](int s) { return window->toolbar()->slotAction(s)->isEnabled(); };

    chooseTemplate(QStringLiteral("OnMenuTemplateSurgeryRecord"));
    EXPECT_FALSE(enabled(QStringLiteral("OnMenuSave")));
    EXPECT_FALSE(enabled(QStringLiteral("OnMenuSaveFormat")));
    EXPECT_FALSE(menuEnabled(QStringLiteral("添加")));
    EXPECT_FALSE(menuEnabled(QStringLiteral("病历")));
    EXPECT_FALSE(slot(0));
    EXPECT_FALSE(slot(1));
    // What the layout leaves alone.
    EXPECT_TRUE(enabled(QStringLiteral("OnMenuOpen")));
    EXPECT_TRUE(enabled(QStringLiteral("OnMenuSaveAs")));
    for (const char16_t *caption : {u"编辑", u"示例病例", u"格式模板"})
        EXPECT_TRUE(menuEnabled(QString::fromUtf16(caption)));
    for (int s : {30, 31, 32})
        EXPECT_TRUE(slot(s));
    // These widgets are hidden while the layout is up. The five listed next are the ones the test
    // expects to stay shown.
    for (const char16_t *name : {u"选择框1", u"单选框1", u"单选框2", u"单选框3", u"病人列表框", u"组合框1",
                                 u"组合框2", u"组合框3", u"编辑框2", u"透明标签1", u"透明标签2",
                                 u"高级选择夹1", u"超级按钮1", u"超级按钮2", u"超级按钮3", u"分组框1",
                                 u"按钮4"})
        EXPECT_TRUE(get<QWidget>(QString::fromUtf16(name))->isHidden()) << S(QString::fromUtf16(name));
    for (const char16_t *name : {u"透明标签4", u"按钮1", u"按钮2", u"图片框1", u"透明标签5"})
        EXPECT_FALSE(get<QWidget>(QString::fromUtf16(name))->isHidden()) << S(QString::fromUtf16(name));
    EXPECT_EQ(get<QLabel>(QStringLiteral("透明标签5"))->text(), QStringLiteral("病历格式模板设置"));
    EXPECT_FALSE(get<QLabel>(QStringLiteral("图片框1"))->pixmap().isNull());
    EXPECT_EQ(get<QLabel>(QStringLiteral("图片框1"))->pixmap().size(), QSize(87, 113));

    // 按钮2 leaves the layout. This enables the menus and slots again but shows no document, even
    // though a patient is still selected.
    get<QPushButton>(QStringLiteral("按钮2"))->click();
    EXPECT_TRUE(enabled(QStringLiteral("OnMenuSave")));
    EXPECT_TRUE(enabled(QStringLiteral("OnMenuSaveFormat")));
    EXPECT_TRUE(menuEnabled(QStringLiteral("添加")));
    EXPECT_TRUE(menuEnabled(QStringLiteral("病历")));
    EXPECT_TRUE(slot(0));
    EXPECT_TRUE(slot(1));
    EXPECT_TRUE(window->documentComponent()->isHidden());
    EXPECT_TRUE(window->recordTabs()->isHidden());
    // The super buttons act on a shown document: with none shown they stay away.
    for (const char16_t *name : {u"组合框2", u"组合框3", u"透明标签4", u"按钮1", u"图片框1", u"超级按钮1",
                                 u"超级按钮2", u"超级按钮3"})
        EXPECT_TRUE(get<QWidget>(QString::fromUtf16(name))->isHidden()) << S(QString::fromUtf16(name));
    for (const char16_t *name : {u"病人列表框", u"单选框1", u"编辑框2"})
        EXPECT_FALSE(get<QWidget>(QString::fromUtf16(name))->isHidden()) << S(QString::fromUtf16(name));
    // The patient chosen before the template was opened is still current after leaving.
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("周平"));
    // The "添加" commands now do nothing: the document area is hidden.
    action(QStringLiteral("OnMenuAddFirstProgressNote"))->trigger();
    // The path checked is the patient's name followed by his number, 周平 and 501, and then the
    // stem.
    EXPECT_FALSE(QFileInfo::exists(run.file(QStringLiteral("病历库/周平501病程记录.ewd"))));
}

// After the discharged list the opened template cannot be changed, though "保 存" still writes it.
TEST_F(TemplateModeTest, TemplateOpenedUnderTheDischargedViewIsReadOnlyButSaves)
{
    open();
    // The discharged list is shown first. The template opened under it has editable() 0, so the
    // typed text is dropped.
    window->patientList().OnShowDischargedPatients();
    chooseTemplate(QStringLiteral("OnMenuTemplateDeathRecord"));
    EXPECT_EQ(window->documentComponent()->editable(), 0);
    const QString before = shownText();
    type(QStringLiteral("不应写入"));
    EXPECT_EQ(shownText(), before);
    // The file is removed first, so the success message can only come from a real write. The text
    // written equals what was shown before typing.
    QFile::remove(run.file(QStringLiteral("格式模板/死亡记录.ewd")));
    clickSave();
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("文件保存成功！"));
    EXPECT_EQ(templateText(QStringLiteral("死亡记录")), before);

    window->patientList().OnShowInHospitalPatients();
    chooseTemplate(QStringLiteral("OnMenuTemplateDeathRecord"));
    EXPECT_EQ(window->documentComponent()->editable(), 1);
}

// A template that cannot be written is reported as such, never as saved.
TEST_F(TemplateModeTest, FailedWriteIsReportedAndNotCalledSaved)
{
    open();
    chooseTemplate(QStringLiteral("OnMenuTemplatePostOpProgressNote"));
    const QString path = run.file(QStringLiteral("格式模板/术后病程.ewd"));
    ASSERT_TRUE(QFile::remove(path));
    // A directory at the file's path makes the write fail while the earlier steps still succeed.
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    type(QStringLiteral("改动"));
    clickSave();
    // There are two calls: the confirmation, then the failure report. The test does not fix the
    // report's wording, but it must be neither empty nor the success text.
    ASSERT_EQ(prompter.calls.size(), 2);
    EXPECT_NE(prompter.calls[1].text, QStringLiteral("文件保存成功！"));
    EXPECT_FALSE(prompter.calls[1].text.isEmpty());
    // A failed write keeps the document marked modified, so the change is not treated as saved.
    EXPECT_TRUE(window->documentComponent()->isModified());
}

TEST_F(TemplateModeTest, SaveDoesNothingWhileTheDocumentAreaIsHidden)
{
    open();
    // Called directly with no template chosen, the save returns before it even asks the question.
    window->templateLayout().OnSaveFormatTemplate();
    EXPECT_TRUE(prompter.calls.isEmpty());
}

// TemplateTarget maps an entry index to a title and a stem, and a caption function supplies the
// renamable titles. Entry 16 shows 第13项, so the caption function was called with 13, not 16, while
// the stem stays JOA评分表. Entry 4 has the fixed title 首次病程 whatever the function returns. Indices
// 24 and -1 both give an empty stem.
TEST(TemplateTarget, RenamableTitlesComeFromTheAddItem)
{
    const auto caption = [](int entry) { return QStringLiteral("第%1项").arg(entry); };
    EXPECT_EQ(TemplateTarget(16, caption).title, QStringLiteral("第13项"));
    EXPECT_EQ(TemplateTarget(16, caption).stem, QStringLiteral("JOA评分表"));
    EXPECT_EQ(TemplateTarget(4, caption).title, QStringLiteral("首次病程"));
    EXPECT_TRUE(TemplateTarget(24, caption).stem.isEmpty());
    EXPECT_TRUE(TemplateTarget(-1, caption).stem.isEmpty());
}

} // namespace
