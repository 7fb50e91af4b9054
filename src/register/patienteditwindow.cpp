/*
 * Builds the edit dialog on the shared field form, loads the selected patient's row into the
 * program's current patient, and runs the edit when the OK button is pressed. The name and number
 * read at creation stay in the current patient. Every press passes them to EditPatient as the row
 * and record files to look for, while the form supplies the new values. A press goes through the
 * field checks, the name-length check, the doctor filter, the change lock, settling an earlier
 * unfinished change and the database connection, in that order, and the first one that fails
 * decides the outcome. Every press ends with one message and a reread of the main window's list.
 */
#include "patienteditwindow.h"

#include "attendingdoctors.h"
#include "datetext.h"
#include "patientjournal.h"
#include "patientselection.h"
#include "prompter.h"
#include "settings.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace corvalen {

namespace {

// Only the heading, the button text and the places of the bed, number and doctor controls differ
// from the registration window; PatientFieldsForm fixes every other place.
PatientFieldsPlaces EditPlaces()
{
    PatientFieldsPlaces places;
    places.heading = QStringLiteral("患者一般信息修改");
    places.headingRect = QRect(80, 16, 264, 32);
    places.bed = QRect(80, 96, 48, 24);
    places.numberLabel = QRect(216, 96, 56, 20);
    places.number = QRect(272, 96, 64, 20);
    places.doctor = QRect(280, 128, 56, 20);
    places.okText = QStringLiteral("确定修改");
    return places;
}

} // namespace

// m_form is declared after m_values and m_hooks, so both are set when the constructor body calls
// OnPatientEditCreated, which reads them.
PatientEditWindow::PatientEditWindow(ProgramValues &values, PatientEditHooks hooks, QWidget *parent)
    : QDialog(parent), m_values(values), m_hooks(std::move(hooks)), m_form(this, EditPlaces())
{
    setObjectName(QStringLiteral("PatientEditWindow"));
    setWindowTitle(QStringLiteral("病史资料修改"));
    setFixedSize(368, 302);
    setModal(true);
    connect(m_form.ok, &QPushButton::clicked, this, &PatientEditWindow::OnPatientEditOk);

    OnPatientEditCreated();
}

// With no settings the password is empty, and every connection attempt uses that.
QString PatientEditWindow::DatabasePassword() const
{
    return m_values.settings ? m_values.settings->databasePassword : QString();
}

QString PatientEditWindow::LibraryPath() const
{
    return QDir(m_values.runDirectory).filePath(QStringLiteral("库.mdb"));
}

// The lists are filled before the row is read. If no state is shown, no number is selected, or the
// connection, table or search fails, the current patient keeps whatever it held, and the form
// shows that.
void PatientEditWindow::OnPatientEditCreated()
{
    m_form.FillLists(m_connection, m_recordSet, LibraryPath(), DatabasePassword(),
                     DoctorFilterNames(m_values.runDirectory, DatabasePassword()));

    PatientInfo &patient = m_values.currentPatient;
    const SelectedPatient &selected = m_hooks.selected;
    if (selected.shownState && !selected.numberText.isEmpty()
        && DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) == 1) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        if (DbOpenTable(m_recordSet, PatientTableName(*selected.shownState)) == 1
            && DbFind(m_recordSet, Criterion::equals(QStringLiteral("住院号"), selected.numberText)) == 1) {
            patient = ReadPatientRow(m_recordSet);
            // Keeps the date-only text in step with the date-time that was just read.
            patient.admissionDateText = DatePartText(patient.admissionDateTime);
        }
        DbCloseRecordSet(m_recordSet);
    }

    m_form.name->setText(patient.patientName);
    m_form.age->setText(QString::number(patient.patientAge));
    m_form.bed->setText(QString::number(patient.bedNumber));
    m_form.number->setText(QString::number(patient.inpatientNumber));
    m_form.address->setText(patient.patientAddress);
    m_form.sex->setEditText(patient.patientSex);
    m_form.diagnosis->setEditText(patient.patientDiagnosis);
    m_form.doctor->setEditText(patient.attendingDoctor);
    // A row without an admission date offers the present minute rather than a date of no meaning.
    const QDateTime now = QDateTime::currentDateTime();
    // The fallback drops the seconds: at 09:41:37 the box shows 09:41.
    m_form.admission->setDateTime(patient.admissionDateTime.isValid()
                                 ? patient.admissionDateTime
                                 : QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
}

// old is a reference to the current patient, so it names the row and files as they were loaded,
// whatever the form now holds.
void PatientEditWindow::OnPatientEditOk()
{
    const PatientInfo &old = m_values.currentPatient;
    const PatientFieldInput input = m_form.Input();
    QString refusedName = RefusedNameMessage(input);
    PatientEditOutcome outcome;
    std::optional<PatientFields> fields = CheckPatientFields(input);
    // The name-length rule is asked only after the field checks pass, and only when the hook is
    // set. A refusal here turns the outcome into InvalidFields, but the message shown is the
    // too-long text.
    if (fields && m_hooks.recordNamesFit
        && !m_hooks.recordNamesFit(m_values.runDirectory, fields->name, fields->inpatientNumber)) {
        refusedName = RecordNamesTooLongMessage();
        fields.reset();
    }
    // A patient whose doctor no doctor filter lists would show only under "全科".
    const QString doctorProblem = fields ? AttendingDoctorProblem(fields->doctor, m_form.filterNames()) : QString();
    // The lock is created only when the earlier checks pass. It is held until this method returns,
    // so the settle, the edit, the message and the list refresh all run under it.
    std::optional<PatientChangeLock> lock;
    if (!fields) {
        outcome = {PatientEditResult::InvalidFields, PatientFieldsProblem(input)};
    } else if (!doctorProblem.isEmpty()) {
        outcome = {PatientEditResult::Refused, doctorProblem};
    } else if (!m_hooks.selected.shownState) {
        outcome.result = PatientEditResult::RowNotFound;
    } else if (lock.emplace(m_values.runDirectory); !lock->isLocked()) {
        outcome = {PatientEditResult::Refused, lock->refusal()};
    } else if (const QString unsettled = SettleBeforeChange(m_values.runDirectory, DatabasePassword());
               !unsettled.isEmpty()) {
        outcome = {PatientEditResult::Refused, unsettled};
    } else if (DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) != 1) {
        outcome.result = PatientEditResult::NoDatabase;
    } else {
        // The table is the one of the state shown when the window was created, not the state in
        // force now.
        outcome = EditPatient(m_connection, m_recordSet, PatientTableName(*m_hooks.selected.shownState),
                              m_values.runDirectory, m_hooks.recordFileName, m_hooks.recordKeys,
                              old.patientName,
                              old.inpatientNumber, *fields);
    }

    const bool edited = outcome.result == PatientEditResult::Edited;
    // A complete edit closes the dialog first; the message and the refresh still follow.
    if (edited)
        accept();
    // A name refusal is shown instead of the outcome's own message whenever there is one.
    if (m_values.prompter)
        m_values.prompter->message(this, refusedName.isEmpty() ? PatientEditMessage(outcome) : refusedName);
    if (m_hooks.refreshShownList)
        m_hooks.refreshShownList();
}

} // namespace corvalen
