// The patient commands of the "病历" menu on a real main window: edit, the three state moves,
// deletion and the query with its read-only view and the end of it.
#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "patientopswiring.h"

#include "../register/patientops_fixture.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "mainwindow.h"
#include "patienteditwindow.h"
#include "patientquerywindow.h"
#include "recordtabs.h"
#include "toolbar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace corvalen;
using namespace corvalen::test;

namespace {

class PatientOpsWiringTest : public PatientOpsTest {
protected:
    // The two rows and the saved admission record for number 7 are written before the window is
    // built and the commands are installed. Every test therefore starts from two in-hospital
    // patients, numbers 7 and 8, and one record file on disk. A fatal failure from ASSERT_TRUE
    // ends SetUp before the window exists, and gtest then skips the test body.
    void SetUp() override
    {
        PatientOpsTest::SetUp();
        seed(PatientState::InHospital, {.number = 7, .name = QStringLiteral("李梅")});
        seed(PatientState::InHospital, {.number = 8, .name = QStringLiteral("赵兰")});
        // A real document: selecting the patient opens it.
        doc::EwdDocument document;
        QTextCursor(document.body()).insertText(QStringLiteral("李梅的住院病历"));
        ASSERT_TRUE(doc::saveEwdFile(record(QStringLiteral("李梅"), 7, QStringLiteral("住院病历")), document));
        window = std::make_unique<MainWindow>(values);
        // Needs the finished window: the commands are attached to that window's menu actions and
        // share the same values object as the window.
        InstallPatientCommands(*window, values);
    }
    // Looks only under the central widget. A missing widget is recorded as a non-fatal failure
    // that names the widget, and null is returned to the caller.
    template <typename T> T *control(const char16_t *name) const
    {
        T *w = window->centralWidget()->findChild<T *>(QString::fromUtf16(name));
        EXPECT_NE(w, nullptr) << S(QString::fromUtf16(name));
        return w;
    }
    // QAction::trigger emits synchronously, so a modal window that the command opens runs its own
    // event loop inside this call.
    void trigger(const char *action) { window->menuAction(QString::fromLatin1(action))->trigger(); }
    /** Triggers `action` and, once its modal window is up, runs `drive` on it. */
    template <typename Dialog> void triggerWith(const char *action, std::function<void(Dialog &)> drive)
    {
        // Set only when the scheduled callback found a dialog. If the command refused before
        // opening one, the flag stays false and the check after trigger fails.
        bool driven = false;
        // Scheduled before trigger, so a zero-delay timer fires on the first pass of the modal
        // window's own exec loop. With window as the context object, the call is dropped if the
        // window is gone. The captures by reference stay valid because this function waits for
        // trigger to return.
        QTimer::singleShot(0, window.get(), [&] {
            Dialog *dialog = window->findChild<Dialog *>();
            if (!dialog)
                return;
            driven = true;
            drive(*dialog);
            // Closing a dialog that drive left open lets exec return. Without it, trigger would
            // never come back and the test would hang in the modal loop.
            if (dialog->isVisible())
                dialog->reject();
        });
        trigger(action);
        EXPECT_TRUE(driven);
    }
    // Names come in model row order, so comparisons against this list also check the order.
    QStringList listed() const
    {
        QStringList names;
        for (const PatientListRow &row : window->patientListModel()->rows())
            names << row.name;
        return names;
    }
    // Matches the row by its display text and makes it the tree's current index. The tests rely on
    // that current-index change to open the patient. A name that is not listed is a non-fatal
    // failure, and the test goes on.
    void select(const QString &name)
    {
        const PatientListModel *model = window->patientListModel();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->itemText(i) == name) {
                control<QTreeView>(u"病人列表框")->setCurrentIndex(model->index(i, 0));
                return;
            }
        ADD_FAILURE() << "not listed: " << S(name);
    }
    // Both the document and the tab row must be hidden. This is the state after the shown patient
    // has been closed.
    bool caseAreaHidden() const
    {
        return window->documentComponent()->isHidden() && window->recordTabs()->isHidden();
    }
    // Returns false at the first slot whose enabled state differs from the one asked for. An empty
    // EditingSlots would return true for either argument.
    bool editingSlotsEnabled(bool enabled) const
    {
        for (int slot : EditingSlots)
            if (window->toolbar()->slotAction(slot)->isEnabled() != enabled)
                return false;
        return true;
    }

    std::unique_ptr<MainWindow> window;
};

// With the list shown but no row current, the command stops at the prompt, and no edit window is
// created.
TEST_F(PatientOpsWiringTest, EditWithNothingSelectedAsksForAPatient)
{
    window->patientList().OnShowInHospitalPatients();
    trigger("OnMenuEditPatient");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("请选择所修改患者！")});
    EXPECT_EQ(window->findChild<PatientEditWindow *>(), nullptr);
}

// The dialog comes up filled from the selected patient: its name field holds 李梅 before it is
// changed.
TEST_F(PatientOpsWiringTest, EditRenamesTheSelectedPatientAndRefreshesTheList)
{
    window->patientList().OnShowInHospitalPatients();
    select(QStringLiteral("李梅"));
    triggerWith<PatientEditWindow>("OnMenuEditPatient", [](PatientEditWindow &dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->text(), QStringLiteral("李梅"));
        dialog.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("李梅梅"));
        dialog.findChild<QPushButton *>(QStringLiteral("登记按钮"))->click();
    });
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病人信息修改成功")});
    // The renamed patient keeps the first position, so the list is refilled from the table rather
    // than losing the row.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("李梅梅"), QStringLiteral("赵兰")}));
    // Record files are named from patient name and number, so the saved admission record now
    // exists under the new name for number 7.
    EXPECT_TRUE(QFileInfo::exists(record(QStringLiteral("李梅梅"), 7, QStringLiteral("住院病历"))));
    // The refresh after the edit also closes the patient.
    EXPECT_TRUE(caseAreaHidden());
}

TEST_F(PatientOpsWiringTest, StateMovesRunFromTheMenu)
{
    window->patientList().OnShowInHospitalPatients();
    // Nothing is selected yet, so returning a patient is refused with the message asking for a
    // discharged patient.
    trigger("OnMenuReturnPatient"); // no patient open
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("操作错误，请选择已出院病人！")});

    prompter.clear();
    select(QStringLiteral("李梅"));
    // Moving 李梅 to pending takes her out of the in-hospital list, and the count label drops from 2
    // to 1.
    trigger("OnMenuMoveToPending");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病历待结账成功")});
    EXPECT_EQ(listed(), QStringList{QStringLiteral("赵兰")});
    EXPECT_EQ(control<QLabel>(u"透明标签2")->text(), QStringLiteral("在院患者1人"));
    EXPECT_TRUE(caseAreaHidden());

    prompter.clear();
    // Switching to the pending list is needed before 李梅 can be selected again, since she left the
    // in-hospital list.
    window->patientList().OnShowPendingPatients();
    select(QStringLiteral("李梅"));
    trigger("OnMenuDischargePatient");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病历出科成功")});
    EXPECT_EQ(numbers(PatientState::Discharged), QList<int>{7});
    // Discharge moves only the database row: the record file for number 7 is still on disk.
    EXPECT_TRUE(QFileInfo::exists(record(QStringLiteral("李梅"), 7, QStringLiteral("住院病历"))));
}

TEST_F(PatientOpsWiringTest, DeleteWithCancelKeepsThePatientAndClosesIt)
{
    window->patientList().OnShowInHospitalPatients();
    select(QStringLiteral("李梅"));
    ASSERT_FALSE(window->documentComponent()->isHidden());
    // The queued answer makes the confirmation return Cancel.
    prompter.messageAnswers.push_back(Prompter::Answer::Cancel);
    trigger("OnMenuDeletePatient");
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("你确定要删除患者李梅病历吗？\r\n\r\n注意：删除后病历不可恢复！")});
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("李梅"), QStringLiteral("赵兰")}));
    // Even a cancelled delete closes the patient and hides the combo box 组合框2.
    EXPECT_TRUE(caseAreaHidden());
    EXPECT_TRUE(control<QComboBox>(u"组合框2")->isHidden());

    prompter.clear();
    // No answer is queued this time. As the later checks show, the confirmation is then taken as
    // accepted, so the confirmation text comes first and the success message is last.
    select(QStringLiteral("李梅"));
    trigger("OnMenuDeletePatient");
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("病人删除成功"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("赵兰")});
    // After deletion, the record view holds no patient, and the record file for number 7 is
    // removed.
    EXPECT_FALSE(window->recordView().shownPatient().has_value());
    EXPECT_FALSE(QFileInfo::exists(record(QStringLiteral("李梅"), 7, QStringLiteral("住院病历"))));
}

TEST_F(PatientOpsWiringTest, QueryNeedsAStateRadio)
{
    // No list was shown, so no state radio is checked. The command stops with the prompt, and no
    // query window is created.
    trigger("OnMenuQueryPatients");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("请选择在院、待结或者出院选项！")});
    EXPECT_EQ(window->findChild<PatientQueryWindow *>(), nullptr);
}

// 李梅 is open before the query, so the checks below also show that the query closes her.
TEST_F(PatientOpsWiringTest, QueryShowsTheResultReadOnlyUntilTheListIsShownAgain)
{
    window->patientList().OnShowInHospitalPatients();
    select(QStringLiteral("李梅"));
    triggerWith<PatientQueryWindow>("OnMenuQueryPatients", [](PatientQueryWindow &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("赵兰"));
        dialog.findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
    });
    // A query that finds rows shows no message. Its result replaces the list, and the label
    // switches to the match form, here with 1 match.
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("赵兰")});
    EXPECT_EQ(control<QLabel>(u"透明标签2")->text(), QStringLiteral("在院符合1人"));
    EXPECT_TRUE(caseAreaHidden());
    // Query mode makes the document read-only: editable() is 0 and every editing slot on the
    // toolbar is disabled.
    EXPECT_EQ(window->documentComponent()->editable(), 0);
    EXPECT_TRUE(editingSlotsEnabled(false));

    // Selecting a result opens it from the table that was searched.
    select(QStringLiteral("赵兰"));
    // The result row opens patient 8 from the in-hospital table that was searched, and the
    // document stays read-only.
    EXPECT_EQ(values.currentPatient.inpatientNumber, 8);
    EXPECT_EQ(window->documentComponent()->editable(), 0);

    // Showing the list again ends query mode: the document is editable again and the editing slots
    // are re-enabled.
    window->patientList().OnShowInHospitalPatients();
    EXPECT_EQ(window->documentComponent()->editable(), 1);
    EXPECT_TRUE(editingSlotsEnabled(true));
}

// After a refill the tree makes its first row current when it next gets the focus (a menu closing
// is enough). That must neither open that patient nor lead a command to him: every patient command
// acts on the patient whose record is shown.
class SortThenCommand : public PatientOpsWiringTest {
protected:
    // Calls PatientOpsTest::SetUp directly, skipping the parent fixture's SetUp, so patients 7 and
    // 8 and their record file are never made. The three patients are seeded out of number order.
    // 赵六 (3001) is opened, the list is sorted, and the tree is given the focus. The prompter is
    // then cleared so each test sees only its own messages.
    void SetUp() override
    {
        PatientOpsTest::SetUp();
        seed(PatientState::InHospital, {.number = 3001, .name = QStringLiteral("赵六")});
        seed(PatientState::InHospital, {.number = 1003, .name = QStringLiteral("孙七")});
        seed(PatientState::InHospital, {.number = 2002, .name = QStringLiteral("周八")});
        window = std::make_unique<MainWindow>(values);
        InstallPatientCommands(*window, values);
        window->patientList().OnShowInHospitalPatients();
        select(QStringLiteral("赵六"));
        // Sorting refills the list in number order: 1003, 2002, 3001.
        window->menuAction(QStringLiteral("OnMenuSortByInpatientNumber"))->trigger();
        focusTheTree();
        prompter.clear();
    }
    /** What the tree does when a menu closes over it and gives it the focus back. */
    void focusTheTree()
    {
        // Qt::PopupFocusReason is the reason Qt reports when a popup menu closes. sendEvent
        // delivers the event synchronously, before this function returns.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(control<QTreeView>(u"病人列表框"), &focusIn);
    }
};

TEST_F(SortThenCommand, TheShownPatientStaysOpenAndNoRowBecomesCurrent)
{
    // The sorted order is checked by name: 孙七 1003, 周八 2002, 赵六 3001.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("孙七"), QStringLiteral("周八"), QStringLiteral("赵六")}));
    // Neither the refill nor the focus-in left a current row, yet the current patient and the
    // patient info text still show 赵六.
    EXPECT_FALSE(control<QTreeView>(u"病人列表框")->currentIndex().isValid());
    EXPECT_EQ(values.currentPatient.patientName, QStringLiteral("赵六"));
    EXPECT_EQ(values.currentPatient.inpatientNumber, 3001);
    EXPECT_TRUE(control<QPlainTextEdit>(u"编辑框2")->toPlainText().contains(QStringLiteral("【姓  名】赵六")));
}

TEST_F(SortThenCommand, DischargeMovesTheShownPatient)
{
    // The first listed row is 1003, but discharge acts on the shown patient, 3001.
    trigger("OnMenuDischargePatient");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("病历出科成功")});
    EXPECT_EQ(numbers(PatientState::Discharged), QList<int>{3001});
    // The two patients left in hospital are expected in their seeded order.
    EXPECT_EQ(numbers(PatientState::InHospital), (QList<int>{1003, 2002}));
}

TEST_F(SortThenCommand, DeleteAsksAboutAndDeletesTheShownPatient)
{
    // No answer is queued, so the confirmation names 赵六 and the deletion goes ahead.
    trigger("OnMenuDeletePatient");
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("你确定要删除患者赵六病历吗？\r\n\r\n注意：删除后病历不可恢复！"),
                           QStringLiteral("病人删除成功")}));
    EXPECT_EQ(numbers(PatientState::InHospital), (QList<int>{1003, 2002}));
}

TEST_F(SortThenCommand, EditOpensTheShownPatient)
{
    QString shownName;
    QString shownNumber;
    // The lambda only reads the name and number fields. The dialog is then rejected by
    // triggerWith, so nothing is saved.
    triggerWith<PatientEditWindow>("OnMenuEditPatient", [&](PatientEditWindow &dialog) {
        shownName = dialog.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->text();
        shownNumber = dialog.findChild<QLineEdit *>(QStringLiteral("编辑框3"))->text();
    });
    EXPECT_EQ(shownName, QStringLiteral("赵六"));
    EXPECT_EQ(shownNumber, QStringLiteral("3001"));
}

// A refill that closes the patient leaves nobody to act on, whatever the focus does afterwards.
TEST_F(SortThenCommand, AfterAListRefillTheCommandsFindNoPatient)
{
    // Showing the list again is a refill that closes 赵六. The focus-in after it must not make a row
    // current.
    window->patientList().OnShowInHospitalPatients();
    focusTheTree();
    EXPECT_TRUE(caseAreaHidden());
    EXPECT_FALSE(control<QTreeView>(u"病人列表框")->currentIndex().isValid());
    trigger("OnMenuDischargePatient");
    trigger("OnMenuEditPatient");
    trigger("OnMenuDeletePatient");
    // Discharge and edit each give their refusal message. Delete adds no message at all, and
    // neither table changes.
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("操作错误，请选择已待结病人！"),
                                                QStringLiteral("请选择所修改患者！")}));
    EXPECT_EQ(window->findChild<PatientEditWindow *>(), nullptr);
    EXPECT_EQ(numbers(PatientState::InHospital), (QList<int>{3001, 1003, 2002}));
    EXPECT_TRUE(numbers(PatientState::Discharged).isEmpty());
}

} // namespace
