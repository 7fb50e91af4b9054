/*
 * Builds the patient panel's controls on the frame's client widget and turns each list command
 * into a read of its own connection and record set that refills the PatientListModel. Every
 * command first asks the document session, through MayLeaveForList, whether the shown record may
 * be left, and returns when it may not. m_filling makes the selection handler ignore changes the
 * panel makes itself, and m_restoring does the same while a refused pick is put back. After a list
 * is shown, RememberListControls keeps the radios, check box and doctor text it was made with, so
 * that a later refused command can put them back.
 */
#include "patientlistpanel.h"

#include "formplace.h"
#include "documentsession.h"
#include "patientrecordview.h"
#include "programvalues.h"
#include "prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

namespace corvalen {

// Place is given each control with its design name and its x, y, width and height on the client
// widget.
PatientListPanel::PatientListPanel(const MainWindowParts &parts, PatientRecordView &view, QObject *parent)
    : QObject(parent), m_parts(parts), m_values(parts.values), m_view(view)
{
    QWidget *c = parts.client;
    m_wholeDepartment = Place(new QCheckBox(QStringLiteral("全科   主管："), c),
                              QStringLiteral("选择框1"), 8, 32, 168, 24);
    m_doctorCombo = Place(new QComboBox(c), QStringLiteral("组合框1"), 104, 34, 64, 22);
    // An editable box whose typed text is not added as an item: the current text, typed or chosen,
    // is what DoctorFilter reads.
    m_doctorCombo->setEditable(true);
    m_doctorCombo->setInsertPolicy(QComboBox::NoInsert);
    m_inHospitalRadio = Place(new QRadioButton(QStringLiteral("在院"), c), QStringLiteral("单选框1"),
                              8, 56, 56, 16);
    m_dischargedRadio = Place(new QRadioButton(QStringLiteral("出院"), c), QStringLiteral("单选框2"),
                              120, 56, 56, 16);
    // Created after 出院, yet placed between 在院 at x 8 and 出院 at x 120, as the 在院, 待结, 出院 row.
    m_pendingRadio = Place(new QRadioButton(QStringLiteral("待结"), c), QStringLiteral("单选框3"), 64,
                           56, 56, 16);
    m_listCaption = Place(new QLabel(QStringLiteral("病人列表"), c), QStringLiteral("透明标签1"), 8, 80,
                          72, 16);
    m_countLabel = Place(new QLabel(c), QStringLiteral("透明标签2"), 80, 80, 80, 16);

    // The list and its model are made here and nowhere else.
    m_model = new PatientListModel(this);
    m_tree = Place(new QTreeView(c), QStringLiteral("病人列表框"), 0, 96, 177, 128);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setItemsExpandable(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The number column stays in the model and is hidden only from view; OnRowPicked still reads
    // it through numberText.
    m_tree->hideColumn(PatientListModel::NumberColumn);
    m_tree->header()->setStretchLastSection(true);

    // clicked comes only from the user, not from setChecked, so SetListControls and
    // UncheckStateRadios never start a command again.
    connect(m_wholeDepartment, &QCheckBox::clicked, this, &PatientListPanel::OnWholeDepartmentToggled);
    // activated is emitted only for the user's choice, so setCurrentIndex(-1) in
    // OnWholeDepartmentToggled does not land here.
    connect(m_doctorCombo, &QComboBox::activated, this, [this] { OnDoctorSelected(); });
    connect(m_inHospitalRadio, &QRadioButton::clicked, this, &PatientListPanel::OnShowInHospitalPatients);
    connect(m_pendingRadio, &QRadioButton::clicked, this, &PatientListPanel::OnShowPendingPatients);
    connect(m_dischargedRadio, &QRadioButton::clicked, this, &PatientListPanel::OnShowDischargedPatients);
    // Only the user's choice opens a patient: selecting a row does, while a current row alone does
    // not (after a refill the tree makes its first row current when it next gets the focus). The
    // refilled list keeps no current row, so that the focus cannot choose one either.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // A selection that only drops rows, such as a cleared list, is no pick.
                if (m_filling || m_restoring || selected.isEmpty())
                    return;
                // The first row that lost the selection is the one to show again if the pick is
                // refused; with none it is an invalid index.
                OnRowPicked(deselected.isEmpty() ? QModelIndex() : deselected.indexes().first());
            });
    // A reset model leaves no current row, so the next focus cannot make its first row current and
    // select it.
    connect(m_model, &QAbstractItemModel::modelReset, m_tree, [this] { m_tree->setCurrentIndex({}); });
}

void PatientListPanel::setShown(bool shown)
{
    // All eight controls of the panel move together; the count label's own hiding in ShowPatients
    // and CloseListAndPatient is undone by a later setShown(true).
    for (QWidget *w : std::initializer_list<QWidget *>{m_wholeDepartment, m_inHospitalRadio, m_pendingRadio,
                                                       m_dischargedRadio, m_tree, m_doctorCombo,
                                                       m_countLabel, m_listCaption})
        w->setVisible(shown);
}

// ---------------------------------------------------------------------------------------------
// The pick

void PatientListPanel::OnRowPicked(const QModelIndex &previous)
{
    // A pick replaces the shown record: asked first, and a cancelled pick shows the old row again.
    if (!m_parts.session->MayLeave()) {
        RestoreRow(previous);
        return;
    }
    // The number of the newly selected row, or empty when nothing is selected; the view gets it
    // with the checked state, which may be none.
    const QModelIndexList chosen = m_tree->selectionModel()->selectedIndexes();
    const QString number = chosen.isEmpty() ? QString() : m_model->numberText(chosen.first().row());
    m_view.OnPatientSelected(CheckedState(), number);
}

void PatientListPanel::RestoreRow(const QModelIndex &previous)
{
    // The view goes on with the key or mouse press that made the pick after this answer and may
    // select the refused row again: that is still the one refused pick, put back once it is done.
    m_restoring = true;
    // RestoreListRow gets a wrapper that runs each change it makes with m_filling set, so the
    // handler ignores it, and a callback that ends m_restoring.
    RestoreListRow(
        m_tree, previous,
        [this](const std::function<void()> &change) {
            m_filling = true;
            change();
            m_filling = false;
        },
        [this] { m_restoring = false; });
}

// ---------------------------------------------------------------------------------------------
// List commands

std::optional<PatientState> PatientListPanel::CheckedState() const
{
    // With the group exclusive at most one radio is on, so the order only matters while
    // UncheckStateRadios has the group open.
    if (m_inHospitalRadio->isChecked())
        return PatientState::InHospital;
    if (m_dischargedRadio->isChecked())
        return PatientState::Discharged;
    if (m_pendingRadio->isChecked())
        return PatientState::PendingSettlement;
    return std::nullopt;
}

void PatientListPanel::UncheckStateRadios()
{
    // Radio buttons of one group keep one checked; for "none chosen" the group is opened briefly.
    for (QRadioButton *radio : {m_pendingRadio, m_dischargedRadio, m_inHospitalRadio}) {
        // With exclusivity on, setChecked(false) cannot leave the group empty; it is turned back
        // on so the user's clicks switch radios again.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
}

bool PatientListPanel::MayLeaveForList()
{
    // The question is asked on the list the record came from, so that 取消 finds the radios, the
    // check box and the doctor box as the list was made with them.
    const std::optional<PatientState> chosenState = CheckedState();
    const bool chosenWhole = m_wholeDepartment->isChecked();
    const QString chosenDoctor = m_doctorCombo->currentText();
    // For example, with 在院 listed and 出院 just clicked, the question is asked with 在院 checked
    // again; on 取消 it stays so, otherwise 出院 is checked again and the command goes on.
    SetListControls(m_listedState, m_listedWholeDepartment, m_listedDoctor);
    if (!m_parts.session->MayLeave())
        return false;
    SetListControls(chosenState, chosenWhole, chosenDoctor);
    return true;
}

void PatientListPanel::SetListControls(std::optional<PatientState> state, bool wholeDepartment,
                                       const QString &doctor)
{
    UncheckStateRadios();
    if (state == PatientState::InHospital)
        m_inHospitalRadio->setChecked(true);
    else if (state == PatientState::Discharged)
        m_dischargedRadio->setChecked(true);
    else if (state == PatientState::PendingSettlement)
        m_pendingRadio->setChecked(true);
    m_wholeDepartment->setChecked(wholeDepartment);
    if (m_doctorCombo->currentText() != doctor)
        m_doctorCombo->setEditText(doctor);
}

void PatientListPanel::RememberListControls()
{
    m_listedState = CheckedState();
    m_listedWholeDepartment = m_wholeDepartment->isChecked();
    m_listedDoctor = m_doctorCombo->currentText();
}

bool PatientListPanel::TellDatabaseFailure()
{
    return m_parts.tellDatabaseFailure(m_connection);
}

void PatientListPanel::ClearList()
{
    // Clearing the current row and the model under m_filling keeps either change from reading as a
    // pick.
    m_filling = true;
    m_tree->setCurrentIndex({});
    m_model->clear();
    m_filling = false;
}

void PatientListPanel::ShowCount(const QString &text)
{
    m_countLabel->setText(text);
    m_countLabel->show();
}

void PatientListPanel::ShowPatients(PatientState state)
{
    ClearList();
    m_filling = true;
    // Any result but 1 is taken as a failed connect, and the list stays empty.
    if (DbConnectAccess(m_connection, m_parts.libraryPath(), m_parts.databasePassword()) == 1) {
        // The filter is emptied before the table opens, and the doctor filter is set only once the
        // state's table is open.
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        DbOpenTable(m_recordSet, PatientTableName(state));
        DbSetFilter(m_recordSet, DoctorFilter(m_wholeDepartment->isChecked(), m_doctorCombo->currentText()));
        // The count is shown only when the fill reports success.
        if (FillPatientList(m_recordSet, m_connection, *m_model))
            ShowCount(PatientCountText(state, recordCount(m_recordSet)));
        m_view.HideDocumentArea();
        // Discharged patients' records are opened read-only; the other two states may be edited.
        m_parts.session->setViewEditable(state != PatientState::Discharged);
    } else {
        m_model->clear();
    }
    m_filling = false;
    // The failure is told after m_filling is cleared, and a list that could not be read shows no
    // count.
    if (TellDatabaseFailure())
        m_countLabel->hide(); // no count of a list that could not be read
    const bool editing = state != PatientState::Discharged;
    // The toolbar's editing slots and the 添加 menu follow the same rule: off for discharged
    // patients, on otherwise.
    m_parts.setEditingSlotsEnabled(editing);
    m_parts.menu(QStringLiteral("添加"))->menuAction()->setEnabled(editing);
    // Remembered whether or not the read worked, so a later 取消 returns to this choice.
    RememberListControls();
}

void PatientListPanel::OnShowPatients(PatientState state)
{
    if (!MayLeaveForList())
        return;
    // Any state but 在院 and 出院 falls to the 待结 radio.
    QRadioButton *radio = state == PatientState::InHospital  ? m_inHospitalRadio
                          : state == PatientState::Discharged ? m_dischargedRadio
                                                              : m_pendingRadio;
    // A call not made by the radio's own click may find it off; checking it keeps CheckedState
    // equal to the listed state.
    if (!radio->isChecked())
        radio->setChecked(true);
    ShowPatients(state);
}

void PatientListPanel::OnShowInHospitalPatients() { OnShowPatients(PatientState::InHospital); }
void PatientListPanel::OnShowPendingPatients() { OnShowPatients(PatientState::PendingSettlement); }
void PatientListPanel::OnShowDischargedPatients() { OnShowPatients(PatientState::Discharged); }

void PatientListPanel::RefreshShownList()
{
    // With no radio checked there is no table to read, so nothing happens.
    if (const std::optional<PatientState> state = CheckedState())
        OnShowPatients(*state);
}

bool PatientListPanel::OpenCheckedStateTable(const QString &order)
{
    const std::optional<PatientState> state = CheckedState();
    if (!state)
        return false;
    const QString table = PatientTableName(*state);
    // An empty order opens the table unsorted; true only when the open returns 1.
    return (order.isEmpty() ? DbOpenTable(m_recordSet, table) : DbOpenTableSorted(m_recordSet, table, order))
           == 1;
}

// Unlike ShowPatients, the sorted list closes its record set once filled and leaves the count, the
// document area and the editing slots as they were.
void PatientListPanel::SortPatients(const QString &order)
{
    if (!MayLeaveForList())
        return;
    m_filling = true;
    m_tree->setCurrentIndex({});
    if (DbConnectAccess(m_connection, m_parts.libraryPath(), m_parts.databasePassword()) == 1) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        OpenCheckedStateTable(order);
    } else {
        // Nothing may be listed from a file that could not be opened.
        DbCloseRecordSet(m_recordSet);
    }
    DbSetFilter(m_recordSet, DoctorFilter(m_wholeDepartment->isChecked(), m_doctorCombo->currentText()));
    FillPatientList(m_recordSet, m_connection, *m_model);
    DbCloseRecordSet(m_recordSet);
    m_filling = false;
    TellDatabaseFailure();
}

void PatientListPanel::OnMenuSortByInpatientNumber() { SortPatients(QStringLiteral("住院号 ASC")); }
void PatientListPanel::OnMenuSortBySex() { SortPatients(QStringLiteral("性别 ASC")); }
void PatientListPanel::OnMenuSortByAge() { SortPatients(QStringLiteral("年龄 ASC")); }
void PatientListPanel::OnMenuSortByDiagnosis() { SortPatients(QStringLiteral("诊断 ASC")); }

// Refills the list with the rows showing the text `text` picks; the record set stays open on the
// table as in ShowPatients.
void PatientListPanel::ListPatients(ListText text)
{
    if (!MayLeaveForList())
        return;
    m_filling = true;
    m_tree->setCurrentIndex({});
    // On a failed connect the list is emptied, the failure told and nothing is read.
    if (DbConnectAccess(m_connection, m_parts.libraryPath(), m_parts.databasePassword()) != 1) {
        m_model->clear();
        m_filling = false;
        TellDatabaseFailure();
        return;
    }
    DbSetFilter(m_recordSet, QString());
    DbSetConnection(m_recordSet, m_connection);
    OpenCheckedStateTable(QString());
    DbSetFilter(m_recordSet, DoctorFilter(m_wholeDepartment->isChecked(), m_doctorCombo->currentText()));
    FillPatientList(m_recordSet, m_connection, *m_model, text);
    m_filling = false;
    TellDatabaseFailure();
}

void PatientListPanel::ListPatientsByName() { ListPatients(ListText::Name); }
void PatientListPanel::ListPatientsByDiagnosis() { ListPatients(ListText::Diagnosis); }

QString PatientListPanel::FillDoctorComboBox()
{
    // A connection and record set of its own, so the list's record set and its failure state are
    // untouched by the read of 用户.
    DbConnection connection;
    RecordSet set;
    const QStringList names = ReadDoctorNames(connection, set, m_parts.usersPath(), m_parts.databasePassword());
    m_doctorCombo->clear();
    m_doctorCombo->addItems(names);
    return DbFailureMessage(connection);
}

// Leaves the doctor box and check box as they are; callers remember the controls afterwards.
void PatientListPanel::CloseListAndPatient()
{
    ClearList();
    m_countLabel->hide();
    UncheckStateRadios();
    m_view.HideDocumentArea();
}

void PatientListPanel::OnDoctorSelected()
{
    if (!MayLeaveForList())
        return;
    // Choosing a doctor does not refill the list: it empties it, closes the patient and unchecks
    // the radios, so a state must be picked to list again.
    CloseListAndPatient();
    RememberListControls();
}

void PatientListPanel::OnWholeDepartmentToggled()
{
    if (!MayLeaveForList())
        return;
    // The record set is closed and the doctor text emptied; the doctor box is usable only while
    // the whole department is not chosen.
    DbCloseRecordSet(m_recordSet);
    m_doctorCombo->setCurrentIndex(-1);
    m_doctorCombo->setEditText(QString());
    m_doctorCombo->setEnabled(!m_wholeDepartment->isChecked());
    CloseListAndPatient();
    RememberListControls();
}

} // namespace corvalen
