/*
 * Registers the patient commands in the main window's command table. Each command is a closure
 * over the window, the program values and one shared PatientCommandState. When a command runs, it
 * builds its inputs fresh from what the window shows at that moment: the checked list state, and
 * the patient number only when the patient layout has a shown record. The edit and query commands
 * open modal dialogs, whose hook closures call back into the list panel and the record view. The
 * three state moves and delete pass a PatientCommandContext, together with the shared connection
 * and record set, to the move and deletion functions.
 */
#include "patientopswiring.h"

#include "commandtable.h"
#include "documentsession.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"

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
    // The window becomes the parent, so Qt deletes this object together with the window.
    explicit PatientCommandState(QObject *parent) : QObject(parent) {}
    // These two members are handed to each state move and to delete, so all four commands work
    // through one connection and one record set.
    DbConnection connection;
    RecordSet recordSet;
};

// Gives the list state named by the checked option, or empty when CheckedState gives none; with
// none, the query command refuses to open.
std::optional<PatientState> ShownState(MainWindow &window)
{
    return window.patientList().CheckedState();
}

/** The patient whose records the patient layout shows; none in the other layouts. */
std::optional<ShownPatient> OpenPatient(MainWindow &window)
{
    // Checked first: outside the patient layout the result is empty, whatever the record view
    // still holds.
    if (window.mainLayout() != MainLayout::Patient)
        return std::nullopt;
    return window.recordView().shownPatient();
}

/**
 * The patient the commands act on: the one whose record is shown, never the list's current row,
 * which a refill and the tree's focus handling can move to another patient.
 */
SelectedPatient Selected(MainWindow &window)
{
    // shownState is always filled from the checked option, while numberText stays empty unless a
    // patient is open.
    SelectedPatient selected;
    selected.shownState = ShownState(window);
    if (const std::optional<ShownPatient> open = OpenPatient(window))
        selected.numberText = QString::number(open->number);
    return selected;
}

void RefreshShownList(MainWindow &window)
{
    window.patientList().RefreshShownList();
}

RecordFileRule RecordFiles()
{
    // Wraps RecordFileName as a callable so the hooks can name record files without holding the
    // window; the run directory, name, number and key are passed through unchanged.
    return [](const QString &runDirectory, const QString &name, int number, const QString &key) {
        return RecordFileName(runDirectory, name, number, key);
    };
}

PatientCommandContext Context(MainWindow &window, ProgramValues &values)
{
    // The braces set the values and the window; the selection, the open flag and the refresh
    // callback are then set below from what the window shows now.
    PatientCommandContext context{values, &window, {}, false, {}};
    context.selected = Selected(window);
    context.patientOpen = OpenPatient(window).has_value();
    context.refreshShownList = [&window] { RefreshShownList(window); };
    return context;
}

void OnMenuEditPatient(MainWindow &window, ProgramValues &values)
{
    // Without a shown record in the patient layout there is nothing to edit, so a message is given
    // (when a prompter exists) and no window opens.
    if (!OpenPatient(window)) {
        if (values.prompter)
            values.prompter->message(&window, QStringLiteral("请选择所修改患者！"));
        return;
    }
    // The hooks give the edit window the selection, the rules that name and check the patient's
    // record files, and a way to refill the list.
    PatientEditHooks hooks;
    hooks.selected = Selected(window);
    hooks.recordFileName = RecordFiles();
    hooks.recordKeys = &PatientRecordKeys;
    hooks.recordNamesFit = &RecordFileNamesFit;
    hooks.refreshShownList = [&window] { RefreshShownList(window); };
    // Modal: exec returns only when the dialog closes, so the window captured by reference in the
    // hooks is still alive whenever a hook runs.
    PatientEditWindow dialog(values, std::move(hooks), &window);
    dialog.exec();
}

void OnMenuDelete(MainWindow &window, ProgramValues &values, PatientCommandState &state)
{
    PatientCommandContext context = Context(window, values);
    PatientDeletionHooks hooks;
    hooks.recordFileName = RecordFiles();
    hooks.recordKeys = &PatientRecordKeys;
    // The record area is closed before the list refills; HideDocumentArea also clears the shown
    // patient, so no command acts on the deleted one afterwards.
    hooks.closePatientAndRefresh = [&window] {
        window.recordView().HideDocumentArea();
        RefreshShownList(window);
    };
    OnMenuDeletePatient(context, hooks, state.connection, state.recordSet);
}

void OnMenuQuery(MainWindow &window, ProgramValues &values)
{
    // A query works within one list state; with none checked it stops with a message.
    if (!ShownState(window)) {
        if (values.prompter)
            values.prompter->message(&window, QStringLiteral("请选择在院、待结或者出院选项！"));
        return;
    }
    PatientListPanel &list = window.patientList();
    PatientQueryHooks hooks;
    // Passed as a function, so the dialog reads the checked state when it needs it rather than the
    // value at this moment.
    hooks.shownState = [&window] { return ShownState(window); };
    hooks.listModel = list.model();
    hooks.clearPatientList = [&list] { list.ClearList(); };
    hooks.view.showCount = [&list](const QString &text) { list.ShowCount(text); };
    // Showing query results closes any shown record, makes the view read-only and disables each
    // editing toolbar slot.
    hooks.view.enterReadOnlyView = [&window] {
        window.recordView().HideDocumentArea();
        window.session().setViewEditable(false);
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
    // The closures below capture this raw pointer; since the window owns the object, the pointer
    // is valid as long as the window exists.
    auto *state = new PatientCommandState(&window);
    // Captured as pointers so each closure stays copyable; the window and the values must outlive
    // the command table.
    MainWindow *w = &window;
    ProgramValues *v = &values;
    CommandTable &table = window.commands();
    // Each of these commands closes or refills what the doctor sees: the shown record is asked
    // about once, before the command changes anything.
    constexpr bool replaces = true;
    // A factory: move(target) returns a command that builds a fresh context each time it runs and
    // moves the selected patient to target; for example, move(PatientState::Discharged) is the
    // discharge command.
    const auto move = [w, v, state](PatientState target) {
        return [w, v, state, target] {
            PatientCommandContext context = Context(*w, *v);
            MoveSelectedPatient(context, state->connection, state->recordSet, target);
        };
    };
    table.add(QStringLiteral("OnMenuEditPatient"), [w, v] { OnMenuEditPatient(*w, *v); }, replaces);
    table.add(QStringLiteral("OnMenuMoveToPending"), move(PatientState::PendingSettlement), replaces);
    table.add(QStringLiteral("OnMenuDischargePatient"), move(PatientState::Discharged), replaces);
    table.add(QStringLiteral("OnMenuReturnPatient"), move(PatientState::InHospital), replaces);
    table.add(QStringLiteral("OnMenuDeletePatient"), [w, v, state] { OnMenuDelete(*w, *v, *state); }, replaces);
    table.add(QStringLiteral("OnMenuQueryPatients"), [w, v] { OnMenuQuery(*w, *v); }, replaces);
}

} // namespace corvalen
