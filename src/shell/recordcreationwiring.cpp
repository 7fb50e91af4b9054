#include "recordcreationwiring.h"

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
    explicit RecordCreationState(QObject *parent) : QObject(parent) {}
    bool useWesternAdmissionFormat = false;
};

void OnMenuRegisterPatient(MainWindow &window, ProgramValues &values, RecordCreationState &state)
{
    PatientRegisterHooks hooks;
    hooks.writeAdmissionRecord = &WriteAdmissionRecord;
    hooks.recordKeys = &PatientRecordKeys;
    hooks.recordNamesFit = &RecordFileNamesFit;
    hooks.showInHospitalPatients = [&window] { window.OnShowInHospitalPatients(); };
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
    MainWindow *w = &window;
    ProgramValues *v = &values;

    const auto entries = CreationEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction *action = window.menuAction(entries[i].command.toString());
        if (!action)
            continue;
        const int entry = static_cast<int>(i);
        QObject::connect(action, &QAction::triggered, &window, [w, v, entry] {
            RecordTabRow *tabs = w->recordTabs();
            doc::DocumentComponent *component = w->documentComponent();
            if (!tabs || !component)
                return;
            RecordCreationContext context{
                .values = *v,
                .tabs = *tabs,
                .component = *component,
                .parent = w,
                .documentEditable = [w] { return w->documentEditable(); },
                .addItemCaption = [w](int index) { return w->addItemCaption(index); },
                .placeDocumentCombos =
                    [w, tabs] {
                        auto *zoom = w->findChild<QComboBox *>(QStringLiteral("组合框2"));
                        auto *prescriptions = w->findChild<QComboBox *>(QStringLiteral("组合框3"));
                        if (zoom && prescriptions)
                            PlaceDocumentCombos(*tabs, *zoom, *prescriptions);
                    },
                .now = {},
                .mayLeaveShownRecord = [w] { return w->MayLeaveShownRecord(); },
            };
            CreateRecord(context, entry);
        });
    }

    const auto on = [&](const char *name, auto handler) {
        if (QAction *action = window.menuAction(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, &window, handler);
    };
    // A registration ends by showing the in-hospital list, which closes the shown record.
    on("OnMenuRegisterPatient", [w, v, state] {
        w->LeaveShownRecordFor([w, v, state] { OnMenuRegisterPatient(*w, *v, *state); });
    });
    on("OnMenuDiseaseNames", [w, v] { OnMenuDiseaseNames(*w, *v); });
    on("OnMenuCommonTemplates", [w, v] { OnMenuCommonTemplates(*w, *v); });
}

} // namespace corvalen
