// The record-creation commands wired into a real main window on an installed run directory: the
// "添加" items act on the selected patient and the window's tabs, refuse in the discharged list,
// take renamed captions, and "登记", "疾病名称" and "常用模版" open their windows.
#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "recordcreationwiring.h"

#include "commontemplateswindow.h"
#include "database.h"
#include "datetext.h"
#include "diseaselistwindow.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "patientlist.h"
#include "patientregisterwindow.h"
#include "recordtabs.h"
#include "recordtypes.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "templatesource.h"
#include "testrundir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace corvalen;
using corvalen::test::ScriptedPrompter;
using corvalen::test::TestRunDir;

namespace {

using corvalen::test::S;

// Each test gets a run directory installed by MainWindowFixture, with one in-hospital and one
// discharged patient. It also gets a main window with the record-creation commands attached.
class RecordCreationWiringTest : public corvalen::test::MainWindowFixture {
protected:
    void SetUp() override
    {
        // Wrapped so that a fatal failure inside InstallRun also stops SetUp before any rows are
        // written.
        ASSERT_NO_FATAL_FAILURE(InstallRun(QStringLiteral("主任"), true));
        addPatient(QStringLiteral("在院病人"), 301, QStringLiteral("李娜"));
        addPatient(QStringLiteral("出院病人"), 401, QStringLiteral("周强"));
        window = std::make_unique<MainWindow>(values);
        // Installed on the finished window, sharing its values, the same way the patient commands
        // are installed elsewhere.
        InstallRecordCreation(*window, values);
    }

    // Writes a complete patient row through the database wrappers, where a result of 1 means
    // success. The default admission is 2008-03-05 15:20. 日期部分 is derived from the same time, so
    // the two admission columns always agree. A failed ASSERT here ends only this helper, not the
    // calling test.
    void addPatient(const QString &table, int number, const QString &name,
                    const QDateTime &admitted = QDateTime(QDate(2008, 3, 5), QTime(15, 20)))
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, run.file(QStringLiteral("库.mdb")), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, table), 1);
        DbAddNew(set);
        DbWriteInt(set, QStringLiteral("住院号"), number);
        DbWriteText(set, QStringLiteral("姓名"), name);
        DbWriteText(set, QStringLiteral("性别"), QStringLiteral("女"));
        DbWriteInt(set, QStringLiteral("年龄"), 40);
        DbWriteText(set, QStringLiteral("诊断"), QStringLiteral("颈椎病"));
        DbWriteDateTime(set, QStringLiteral("入院日期"), admitted);
        DbWriteText(set, QStringLiteral("日期部分"), DatePartText(admitted));
        DbWriteInt(set, QStringLiteral("床号"), 3);
        DbWriteText(set, QStringLiteral("主管医生"), QStringLiteral("张医生"));
        ASSERT_EQ(DbUpdate(set), 1);
    }
    // Matches on the row's name field and sets the tree's current index, which opens the patient.
    // FAIL() here returns only from this helper.
    void select(const QString &name)
    {
        const PatientListModel *model = window->patientListModel();
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->rows()[static_cast<std::size_t>(i)].name == name) {
                window->findChild<QTreeView *>(QStringLiteral("病人列表框"))->setCurrentIndex(model->index(i, 0));
                return;
            }
        }
        FAIL() << "not listed: " << S(name);
    }
    void trigger(const char *name) { window->menuAction(QString::fromLatin1(name))->trigger(); }
    /** Runs `check` on the modal window the next command opens, which must be a T. */
    template <typename T> void onModal(std::function<void(T &)> check)
    {
        QTimer::singleShot(0, [check] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            check(*dialog);
            // Rejecting a window that check left open lets the modal loop, and so trigger, return.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
};

TEST_F(RecordCreationWiringTest, AddItemsCreateForTheSelectedPatient)
{
    window->patientList().OnShowInHospitalPatients();
    select(QStringLiteral("李娜"));
    // The body is captured so the test can show that adding a record does not replace the shown
    // document.
    const QString shown = window->documentComponent()->body()->toPlainText();
    trigger("OnMenuAddFirstProgressNote");
    EXPECT_TRUE(prompter.calls.isEmpty()) << S(prompter.messages().join(QLatin1Char('\n')));
    // The new record is saved at once and gets tab 1, while tab 0 stays current.
    EXPECT_TRUE(QFile::exists(record(QStringLiteral("李娜"), 301, QStringLiteral("病程记录"))));
    RecordTabRow *tabs = window->recordTabs();
    ASSERT_EQ(tabs->TabsGetCount(), 2);
    EXPECT_EQ(tabs->TabsGetCaption(1), QStringLiteral("病程记录"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(window->documentComponent()->body()->toPlainText(), shown);

    // A renamed score sheet takes the item's caption for its tab.
    window->menuAction(QStringLiteral("OnMenuAddJoaScoreSheet"))->setText(QStringLiteral("腰痛评分"));
    trigger("OnMenuAddJoaScoreSheet");
    EXPECT_EQ(tabs->TabsGetCaption(2), QStringLiteral("腰痛评分"));
    EXPECT_EQ(tabs->TabsGetKey(2), QStringLiteral("JOA评分表"));
    EXPECT_TRUE(QFile::exists(record(QStringLiteral("李娜"), 301, QStringLiteral("JOA评分表"))));

    // Seven tabs move the combos up.
    for (const char *name : {"OnMenuAddSurgeryRecord", "OnMenuAddPostOpProgressNote",
                             "OnMenuAddCriticalCaseDiscussion"})
        trigger(name);
    // Three more tabs make six (住院病历, 病程记录, the score sheet and these three), and the combo box
    // keeps its first position.
    EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("组合框2"))->y(), 36);
    // The seventh tab moves both combo boxes to their second position.
    trigger("OnMenuAddDeathRecord");
    EXPECT_EQ(tabs->TabsGetCount(), 7);
    EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("组合框2"))->y(), 4);
    EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("组合框3"))->y(), 4);
}

// A row whose 床号 and 入院日期 cannot be read: the next patient gets empty values, never the bed
// and admission of the patient selected before, neither on screen nor in a record made for him.
TEST_F(RecordCreationWiringTest, UnreadableFieldsAreEmptyNotThePreviousPatients)
{
    // The extra row is written normally and then overwritten through SQL with a bed value and an
    // admission date that cannot be read as a number or a valid date.
    addPatient(QStringLiteral("在院病人"), 302, QStringLiteral("王芳"));
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, run.file(QStringLiteral("库.mdb")), QString()), 1);
        QString error;
        ASSERT_TRUE(DbExecute(connection,
                              QStringLiteral("UPDATE 在院病人 SET 床号 = '加3', 入院日期 = '2024-13-45' WHERE 住院号 = 302"),
                              {}, &error))
            << S(error);
    }
    window->patientList().OnShowInHospitalPatients();
    // 李娜 is selected first so the current patient holds a real bed number, 3, that could carry
    // over.
    select(QStringLiteral("李娜"));
    ASSERT_EQ(values.currentPatient.bedNumber, 3);
    select(QStringLiteral("王芳"));
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("王芳"));
    // The unreadable bed becomes 0 and the admission an invalid date. The info text shows 0床 and
    // an empty admission line directly followed by 诊断.
    EXPECT_EQ(values.currentPatient.bedNumber, 0);
    EXPECT_FALSE(values.currentPatient.admissionDateTime.isValid());
    const QString info = window->findChild<QPlainTextEdit *>(QStringLiteral("编辑框2"))->toPlainText();
    EXPECT_TRUE(info.contains(QStringLiteral("【床  号】0床"))) << S(info);
    EXPECT_TRUE(info.contains(QStringLiteral("【入院日期】\n【诊断】"))) << S(info);

    trigger("OnMenuAddFirstProgressNote");
    doc::EwdDocument note;
    ASSERT_TRUE(doc::loadEwdFile(record(QStringLiteral("王芳"), 302, QStringLiteral("病程记录")), note).ok);
    const QString text = note.body()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("王芳"))) << S(text);
    // The new note names 王芳 and carries no 2008, the admission year of 李娜.
    EXPECT_FALSE(text.contains(QStringLiteral("2008"))) << S(text);
}

// 出院记录(表格) for a patient admitted years ago, then 首页(西医) for one admitted today: the front
// page keeps its own discharge date and day count; the first patient's own front page takes his.
TEST_F(RecordCreationWiringTest, WesternFrontPageTakesOnlyItsOwnPatientsDischarge)
{
    // One patient admitted long ago and one admitted a minute ago. This way a discharge date or
    // day count carried over from the first would show on the second's front page.
    addPatient(QStringLiteral("在院病人"), 501, QStringLiteral("周九"), QDateTime(QDate(2020, 1, 2), QTime(9, 0)));
    addPatient(QStringLiteral("在院病人"), 502, QStringLiteral("钱八"), QDateTime::currentDateTime().addSecs(-60));
    doc::EwdDocument templ;
    ASSERT_TRUE(doc::loadEwdFile(run.file(QStringLiteral("格式模板/西医首页.ewd")), templ).ok);
    // The template's blank bookmark texts are the values a front page should keep when no
    // discharge record of its own exists.
    const QString blankDate = templ.bookmarkText(QStringLiteral("CYRQ"));
    const QString blankDays = templ.bookmarkText(QStringLiteral("TS"));

    window->patientList().OnShowInHospitalPatients();
    select(QStringLiteral("周九"));
    trigger("OnMenuAddDischargeRecordTable");
    doc::EwdDocument discharge;
    ASSERT_TRUE(doc::loadEwdFile(record(QStringLiteral("周九"), 501, QStringLiteral("出院记录")), discharge).ok);
    // The discharge record for 周九 got a day count that differs from the blank.
    ASSERT_NE(discharge.bookmarkText(QStringLiteral("TS")), blankDays);

    select(QStringLiteral("钱八"));
    trigger("OnMenuAddFrontPageWestern");
    doc::EwdDocument front;
    ASSERT_TRUE(doc::loadEwdFile(record(QStringLiteral("钱八"), 502, QStringLiteral("首页")), front).ok);
    EXPECT_EQ(front.bookmarkText(QStringLiteral("XM")), QStringLiteral("钱八"));
    // 钱八's front page keeps both blanks, so nothing from 周九's discharge record leaked into it.
    EXPECT_EQ(front.bookmarkText(QStringLiteral("CYRQ")), blankDate);
    EXPECT_EQ(front.bookmarkText(QStringLiteral("TS")), blankDays);

    select(QStringLiteral("周九"));
    trigger("OnMenuAddFrontPageWestern");
    doc::EwdDocument own;
    ASSERT_TRUE(doc::loadEwdFile(record(QStringLiteral("周九"), 501, QStringLiteral("首页")), own).ok);
    // 周九's own front page takes the discharge date and day count from his discharge record.
    EXPECT_EQ(own.bookmarkText(QStringLiteral("CYRQ")), discharge.bookmarkText(QStringLiteral("CYRQ")));
    EXPECT_EQ(own.bookmarkText(QStringLiteral("TS")), discharge.bookmarkText(QStringLiteral("TS")));
}

TEST_F(RecordCreationWiringTest, NothingIsAddedInTheDischargedList)
{
    window->patientList().OnShowDischargedPatients();
    select(QStringLiteral("周强"));
    // In the discharged list the document is not editable.
    ASSERT_FALSE(window->documentEditable());
    // Every creation command is fired. Each is refused silently: no tab is added, no file appears
    // in 病历库 and no message is shown.
    for (const CreationEntry &entry : CreationEntries())
        window->menuAction(entry.command.toString())->trigger();
    EXPECT_EQ(window->recordTabs()->TabsGetCount(), 1);
    EXPECT_TRUE(QDir(run.file(QStringLiteral("病历库"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(prompter.calls.isEmpty());
}

TEST_F(RecordCreationWiringTest, RegisterOpensTheRegistrationWindowAndShowsTheInHospitalList)
{
    // Starting from the discharged list shows that a successful registration switches the list to
    // in-hospital.
    window->patientList().OnShowDischargedPatients();
    onModal<PatientRegisterWindow>([](PatientRegisterWindow &w) {
        w.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("新病人"));
        w.findChild<QLineEdit *>(QStringLiteral("编辑框2"))->setText(QStringLiteral("30"));
        w.findChild<QComboBox *>(QStringLiteral("组合框2"))->setEditText(QStringLiteral("男"));
        w.findChild<QLineEdit *>(QStringLiteral("编辑框5"))->setText(QStringLiteral("8"));
        w.findChild<QLineEdit *>(QStringLiteral("编辑框3"))->setText(QStringLiteral("555"));
        w.findChild<QComboBox *>(QStringLiteral("组合框3"))->setEditText(QStringLiteral("张医生"));
        w.findChild<QPushButton *>(QStringLiteral("登记按钮"))->click();
    });
    // The registration window is answered by the callback queued in onModal just above.
    trigger("OnMenuRegisterPatient");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病人登记成功")});
    EXPECT_TRUE(window->findChild<QRadioButton *>(QStringLiteral("单选框1"))->isChecked());
    QStringList names;
    for (const auto &row : window->patientListModel()->rows())
        names << row.name;
    EXPECT_TRUE(names.contains(QStringLiteral("新病人"))) << S(names.join(QLatin1Char(',')));
    // Registration also creates the new patient's admission record, named from name and number
    // 555.
    EXPECT_TRUE(QFile::exists(record(QStringLiteral("新病人"), 555, QStringLiteral("住院病历"))));
}

TEST_F(RecordCreationWiringTest, MaintenanceItemsOpenTheirWindows)
{
    bool diseases = false;
    // The check only records whether the disease window came up with its expected title.
    onModal<DiseaseListWindow>([&](DiseaseListWindow &w) { diseases = w.windowTitle() == QStringLiteral("维护疾病"); });
    trigger("OnMenuDiseaseNames");
    EXPECT_TRUE(diseases);

    // The configuration window acts on the running menus: a rename shows in the "添加" item.
    onModal<CommonTemplatesWindow>([](CommonTemplatesWindow &w) {
        w.titleBox()->setText(QStringLiteral("颈痛评分"));
        // The rename is made inside the configuration window while it is modal. Both the 添加 item
        // and the template item show the new text after it closes.
        w.renameButton(16)->click();
    });
    trigger("OnMenuCommonTemplates");
    EXPECT_EQ(window->menuAction(QStringLiteral("OnMenuAddBiDiseaseScoreSheet"))->text(),
              QStringLiteral("颈痛评分"));
    EXPECT_EQ(window->menuAction(QStringLiteral("OnMenuTemplateBiDiseaseScoreSheet"))->text(),
              QStringLiteral("颈痛评分"));
}

} // namespace
