/*
 * Registers the record-creation commands in the main window's command table. There is one command
 * for each creation entry, plus the registration, disease-names and common-templates dialogs. Each
 * creation command builds its RecordCreationContext from the window's current parts at the moment
 * it runs, calls CreateRecord with its entry index, then refreshes the document session. The
 * registration dialogs share one admission-format flag. That flag lives in a RecordCreationState
 * parented to the window, so it outlives each modal dialog and is deleted with the window.
 */
#include "recordcreationwiring.h"

#include "commandtable.h"
#include "documentsession.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"

#include "recordfiles.h"

#include "commontemplateswindow.h"
#include "diseaselistwindow.h"
#include "documentcomponent.h"
#include "mainwindow.h"
#include "patientregisterwindow.h"
#include "recordcreation.h"
#include "recordtabs.h"
#include "recordtypes.h"

#include <QAction>
#include <QComboBox>
#include <QObject>

#include <memory>

namespace corvalen {

namespace {

/** What the commands keep for the life of the window. */
class RecordCreationState : public QObject {
public:
    // Parented to the window, which owns and deletes it; nothing else keeps a pointer to it
    // besides the registration command.
    explicit RecordCreationState(QObject *parent) : QObject(parent) {}
    // Handed to each registration dialog by pointer, so a choice made in one dialog is still set
    // when the next one opens.
    bool useWesternAdmissionFormat = false;
};

void OnMenuRegisterPatient(MainWindow &window, ProgramValues &values, RecordCreationState &state)
{
    PatientRegisterHooks hooks;
    hooks.writeAdmissionRecord = &WriteAdmissionRecord;
    hooks.recordKeys = &PatientRecordKeys;
    hooks.recordNamesFit = &RecordFileNamesFit;
    // Captures the window by reference; this is valid because the dialog is modal and ends before
    // this function returns.
    hooks.showInHospitalPatients = [&window] { window.patientList().OnShowInHospitalPatients(); };
    hooks.useWesternAdmissionFormat = &state.useWesternAdmissionFormat;
    PatientRegisterWindow dialog(values, std::move(hooks), &window);
    dialog.exec();
}

void OnMenuDiseaseNames(MainWindow &window, ProgramValues &values)
{
    DiseaseListWindow dialog(values, &window);
    dialog.exec();
}

void OnMenuCommonTemplates(MainWindow &window, ProgramValues &values)
{
    // The add items follow CreationEntries' order and the template items follow TemplateEntries'
    // order, each looked up in the window's menu by its command name.
    std::vector<QAction *> addItems;
    for (const CreationEntry &entry : CreationEntries())
        addItems.push_back(window.menuAction(entry.command.toString()));
    std::vector<QAction *> templateItems;
    for (const TemplateEntry &entry : TemplateEntries())
        templateItems.push_back(window.menuAction(entry.command.toString()));
    CommonTemplatesWindow dialog(values, std::move(addItems), std::move(templateItems), &window);
    dialog.exec();
}

} // namespace

void InstallRecordCreation(MainWindow &window, ProgramValues &values)
{
    auto *state = new RecordCreationState(&window);
    // The commands capture raw pointers rather than this function's reference parameters, so the
    // window and the values must outlive the command table.
    MainWindow *w = &window;
    ProgramValues *v = &values;
    CommandTable &table = window.commands();

    // A record is made only where the command finds it may be: it asks the document session
    // itself, at the moment it would replace the shown record.
    const auto entries = CreationEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Captured by value, so each command creates its own entry; for example, the third entry's
        // command always calls CreateRecord with 2.
        const int entry = static_cast<int>(i);
        table.add(entries[i].command.toString(), [w, v, entry] {
            PatientRecordView &view = w->recordView();
            // Rebuilt on every run, so it uses the tabs and component the window holds at that
            // moment, not those at install time.
            RecordCreationContext context{
                .values = *v,
                .tabs = *w->recordTabs(),
                .component = *w->documentComponent(),
                .parent = w,
                .documentEditable = [w] { return w->documentEditable(); },
                .addItemCaption = [w](int index) { return w->addItemCaption(index); },
                .placeDocumentCombos =
                    [w, &view] { PlaceDocumentCombos(*w->recordTabs(), *view.zoomCombo(), *view.prescriptionCombo()); },
                .now = {},
                .mayLeaveShownRecord = [w] { return w->session().MayLeave(); },
            };
            CreateRecord(context, entry);
            // Runs whether or not CreateRecord made a record, so the session's state always
            // follows the command.
            w->session().Refresh();
        });
    }

    // A registration ends by showing the in-hospital list, which closes the shown record.
    table.add(QStringLiteral("OnMenuRegisterPatient"), [w, v, state] { OnMenuRegisterPatient(*w, *v, *state); },
              true);
    table.add(QStringLiteral("OnMenuDiseaseNames"), [w, v] { OnMenuDiseaseNames(*w, *v); });
    table.add(QStringLiteral("OnMenuCommonTemplates"), [w, v] { OnMenuCommonTemplates(*w, *v); });
}

} // namespace corvalen
