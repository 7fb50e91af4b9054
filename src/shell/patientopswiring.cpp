#include "patientopswiring.h"

#include "documentcomponent.h"
#include "mainwindow.h"
#include "patientdeletion.h"
#include "patienteditwindow.h"
#include "patientquerywindow.h"
#include "prompter.h"
#include "recordfiles.h"
#include "recordtabs.h"
#include "statemoves.h"
#include "toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeView>

namespace corvalen {

namespace {

/** The connection and record set the commands share for the life of the window. */
class PatientCommandState : public QObject {
public:
    explicit PatientCommandState(QObject *parent) : QObject(parent) {}
    DbConnection connection;
    RecordSet recordSet;
};

/** The main window's controls by their form names, looked up on its client area only. */
template <typename T> T *Control(MainWindow &window, const char16_t *name)
{
    QWidget *client = window.centralWidget();
    return client ? client->findChild<T *>(QString::fromUtf16(name)) : nullptr;
}

std::optional<PatientState> ShownState(MainWindow &window)
{
    const auto on = [&](const char16_t *name) {
        const QRadioButton *radio = Control<QRadioButton>(window, name);
        return radio && radio->isChecked();
    };
    if (on(u"单选框1"))
        return PatientState::InHospital;
    if (on(u"单选框2"))
        return PatientState::Discharged;
    if (on(u"单选框3"))
        return PatientState::PendingSettlement;
    return std::nullopt;
}

/**
 * A patient is open while his record is shown in the patient layout: the document area is up and
 * neither the template-edit nor the sample-case layout has taken the window.
 */
bool PatientOpen(MainWindow &window)
{
    return window.documentComponent() && !window.documentComponent()->isHidden()
           && !window.sampleCaseMode() && !window.templateEditMode();
}

/**
 * The patient the commands act on: the one whose record is shown (the current patient), never the
 * list's current row, which a refill and the tree's focus handling can move to another patient.
 */
SelectedPatient Selected(MainWindow &window, const ProgramValues &values)
{
    SelectedPatient selected;
    selected.shownState = ShownState(window);
    if (PatientOpen(window))
        selected.numberText = QString::number(values.currentPatient.inpatientNumber);
    return selected;
}

void RefreshShownList(MainWindow &window)
{
    const std::optional<PatientState> state = ShownState(window);
    if (!state)
        return;
    switch (*state) {
    case PatientState::InHospital:
        window.OnShowInHospitalPatients();
        break;
    case PatientState::Discharged:
        window.OnShowDischargedPatients();
        break;
    case PatientState::PendingSettlement:
        window.OnShowPendingPatients();
        break;
    }
}

RecordFileRule RecordFiles()
{
    return [](const QString &runDirectory, const QString &name, int number, const QString &key) {
        return RecordFileName(runDirectory, name, number, key);
    };
}

PatientCommandContext Context(MainWindow &window, ProgramValues &values)
{
    PatientCommandContext context{values, &window, {}, false, {}};
    context.selected = Selected(window, values);
    context.patientOpen = PatientOpen(window);
    context.refreshShownList = [&window] { RefreshShownList(window); };
    return context;
}

void HideCaseArea(MainWindow &window)
{
    if (window.documentComponent())
        window.documentComponent()->hide();
    window.FitStatusBarHidePrescriptionBox();
    if (window.recordTabs())
        window.recordTabs()->hide();
}

void OnMenuEditPatient(MainWindow &window, ProgramValues &values)
{
    if (!PatientOpen(window)) {
        if (values.prompter)
            values.prompter->message(&window, QStringLiteral("请选择所修改患者！"));
        return;
    }
    PatientEditHooks hooks;
    hooks.selected = Selected(window, values);
    hooks.recordFileName = RecordFiles();
    hooks.recordKeys = &PatientRecordKeys;
    hooks.recordNamesFit = &RecordFileNamesFit;
    hooks.refreshShownList = [&window] { RefreshShownList(window); };
    PatientEditWindow dialog(values, std::move(hooks), &window);
    dialog.exec();
}

void OnMenuDelete(MainWindow &window, ProgramValues &values, PatientCommandState &state)
{
    PatientCommandContext context = Context(window, values);
    PatientDeletionHooks hooks;
    hooks.recordFileName = RecordFiles();
    hooks.recordKeys = &PatientRecordKeys;
    hooks.setNameBox = [&window](const QString &name) {
        if (QLineEdit *box = Control<QLineEdit>(window, u"编辑框1"))
            box->setText(name);
    };
    hooks.closePatientAndRefresh = [&window] {
        if (QComboBox *zoom = Control<QComboBox>(window, u"组合框2"))
            zoom->hide();
        HideCaseArea(window);
        RefreshShownList(window);
    };
    OnMenuDeletePatient(context, hooks, state.connection, state.recordSet);
}

void OnMenuQuery(MainWindow &window, ProgramValues &values)
{
    if (!ShownState(window)) {
        if (values.prompter)
            values.prompter->message(&window, QStringLiteral("请选择在院、待结或者出院选项！"));
        return;
    }
    PatientQueryHooks hooks;
    hooks.shownState = [&window] { return ShownState(window); };
    hooks.listModel = window.patientListModel();
    hooks.clearPatientList = [&window] {
        if (QTreeView *tree = Control<QTreeView>(window, u"病人列表框"))
            tree->setCurrentIndex({});
        if (window.patientListModel())
            window.patientListModel()->clear();
    };
    hooks.view.showCount = [&window](const QString &text) {
        if (QLabel *label = Control<QLabel>(window, u"透明标签2")) {
            label->setText(text);
            label->show();
        }
    };
    hooks.view.enterReadOnlyView = [&window] {
        HideCaseArea(window);
        if (QPlainTextEdit *info = Control<QPlainTextEdit>(window, u"编辑框2"))
            info->clear();
        if (window.documentComponent())
            window.documentComponent()->setEditable(0);
        if (Toolbar *toolbar = window.toolbar())
            for (int slot : EditingSlots)
                toolbar->ToolbarAddState(slot, Toolbar::Disabled);
    };
    PatientQueryWindow dialog(values, std::move(hooks), &window);
    dialog.exec();
}

} // namespace

void InstallPatientCommands(MainWindow &window, ProgramValues &values)
{
    auto *state = new PatientCommandState(&window);
    MainWindow *w = &window;
    ProgramValues *v = &values;
    const auto on = [&](const char *name, auto handler) {
        if (QAction *action = window.menuAction(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, &window, handler);
    };
    // Each of these commands closes or refills what the doctor sees: the shown record is asked
    // about once, before the command changes anything.
    const auto move = [w, v, state](PatientState target) {
        w->LeaveShownRecordFor([w, v, state, target] {
            PatientCommandContext context = Context(*w, *v);
            MoveSelectedPatient(context, state->connection, state->recordSet, target);
        });
    };
    on("OnMenuEditPatient", [w, v] { w->LeaveShownRecordFor([w, v] { OnMenuEditPatient(*w, *v); }); });
    on("OnMenuMoveToPending", [move] { move(PatientState::PendingSettlement); });
    on("OnMenuDischargePatient", [move] { move(PatientState::Discharged); });
    on("OnMenuReturnPatient", [move] { move(PatientState::InHospital); });
    on("OnMenuDeletePatient",
       [w, v, state] { w->LeaveShownRecordFor([w, v, state] { OnMenuDelete(*w, *v, *state); }); });
    on("OnMenuQueryPatients", [w, v] { w->LeaveShownRecordFor([w, v] { OnMenuQuery(*w, *v); }); });
}

} // namespace corvalen
