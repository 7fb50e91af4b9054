/*
 * Builds and drives the sample-case layout, which browses the case library through its own
 * database connection. A department item goes through the session's LeaveFor, stores the
 * department and lists its cases. Listing switches the frame's layout, clears the selection and
 * reconnects. It then filters and opens the table sorted by diagnosis and fills the tree, keeping
 * each row's inpatient number in m_caseNumbers. Picking a row reconnects and reads that case into
 * the current patient, then shows the document, tabs and exit button. m_filling marks changes made
 * by code, so the selection handler ignores them instead of loading a case.
 */
#include "samplecaselayout.h"

#include "formplace.h"
#include "datetext.h"
#include "documentcomponent.h"
#include "patientlist.h"
#include "patientselection.h"
#include "programvalues.h"
#include "prompter.h"
#include "recordfiles.h"
#include "recordtabs.h"
#include "samplecases.h"
#include "statusbar.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

namespace corvalen {

SampleCaseLayout::SampleCaseLayout(const MainWindowParts &parts, std::function<void(MainLayout)> switchLayout,
                                   QObject *parent)
    : QObject(parent), m_parts(parts), m_values(parts.values), m_switchLayout(std::move(switchLayout))
{
    QWidget *c = parts.client;
    // Controls are placed at fixed coordinates inside the client area or the group box.
    m_group = Place(new QGroupBox(c), QStringLiteral("分组框1"), 0, 24, 184, 658);
    m_allRadio = Place(new QRadioButton(QStringLiteral("全部模板"), m_group), QStringLiteral("单选框4"), 8,
                       16, 80, 16);
    m_currentRadio = Place(new QRadioButton(QStringLiteral("当前模板"), m_group),
                           QStringLiteral("单选框5"), 96, 16, 80, 16);
    m_countLabel = Place(new QLabel(m_group), QStringLiteral("透明标签7"), 8, 44, 168, 32);
    m_tree = Place(new QTreeView(m_group), QStringLiteral("树型框1"), 2, 80, 178, 440);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_model = new QStandardItemModel(this);
    m_tree->setModel(m_model);
    m_caseLabel = Place(new QLabel(m_group), QStringLiteral("透明标签9"), 8, 520, 168, 136);
    m_caseLabel->setWordWrap(true);
    m_leave = Place(new QPushButton(QStringLiteral("退 出"), c), QStringLiteral("按钮4"), 600, 35, 48, 24);
    // Starts hidden; the frame shows the layout through setShown when it switches to it.
    setShown(false);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Clearing or refilling the model and putting back a row all run under m_filling.
                // An invalid current index comes from clearing the selection. Neither counts as a
                // pick.
                if (m_filling || !current.isValid())
                    return;
                // When the session will not leave the shown document, the selection goes back to
                // the row it came from, and no case is read.
                if (!m_parts.session->MayLeave()) {
                    RestoreRow(previous);
                    return;
                }
                OnSampleCaseTreeItemSelected();
            });
    // The radios and the exit button act only once the session allows leaving the shown document.
    connect(m_allRadio, &QRadioButton::clicked, this,
            [this] { m_parts.session->LeaveFor([this] { OnAllTemplatesRadioClicked(); }); });
    connect(m_currentRadio, &QRadioButton::clicked, this,
            [this] { m_parts.session->LeaveFor([this] { OnCurrentTemplatesRadioClicked(); }); });
    connect(m_leave, &QPushButton::clicked, this,
            [this] { m_parts.session->LeaveFor([this] { OnLeaveTemplateLibraryMode(); }); });
}

void SampleCaseLayout::setShown(bool shown)
{
    m_group->setVisible(shown);
    // Showing the layout does not show the exit button; only a successfully read case does.
    if (!shown)
        m_leave->hide(); // shown with the first picked case
}

void SampleCaseLayout::RestoreRow(const QModelIndex &previous)
{
    // RestoreListRow gets a wrapper that brackets its change with m_filling, so putting the old
    // row back does not re-enter the selection handler.
    RestoreListRow(m_tree, previous, [this](const std::function<void()> &change) {
        m_filling = true;
        change();
        m_filling = false;
    });
}

QString SampleCaseLayout::ShownDocumentFile() const
{
    const PatientInfo &patient = m_values.currentPatient;
    // The file name is built from the run directory, the patient fields that ReadSampleCase filled
    // in, and the current tab's caption.
    return SampleCaseFileName(m_values.runDirectory, patient.patientName, patient.inpatientNumber,
                              m_parts.tabs->currentCaption());
}

bool SampleCaseLayout::Connect()
{
    // Only a result of 1 counts as connected.
    m_connected = DbConnectAccess(m_connection, m_parts.usersPath(), m_parts.databasePassword()) == 1;
    if (m_connected)
        DbSetConnection(m_recordSet, m_connection);
    else
        DbCloseRecordSet(m_recordSet); // no table of another file may be listed as sample cases
    return m_connected;
}

void SampleCaseLayout::CloseConnection()
{
    DbCloseRecordSet(m_recordSet);
    DbClose(m_connection);
    m_connected = false;
}

bool SampleCaseLayout::TellDatabaseFailure()
{
    // Asks about this layout's own connection, not the patient layout's.
    return m_parts.tellDatabaseFailure(m_connection);
}

void SampleCaseLayout::EnterSampleCaseMode()
{
    // The layout is switched first. The selection is then cleared under m_filling, so clearing it
    // does not start a load.
    m_switchLayout(MainLayout::SampleCase);
    m_filling = true;
    m_tree->setCurrentIndex({});
    m_tree->clearSelection();
    m_filling = false;
    Connect();
}

void SampleCaseLayout::ListSampleCases(const QString &criterion, const QString &department)
{
    EnterSampleCaseMode();
    // The filter is set before the table is opened.
    DbSetFilter(m_recordSet, criterion);
    // When not connected, Connect has already closed the record set. The move and fill below still
    // run, and the failure check then clears what they left.
    if (m_connected)
        DbOpenTableSorted(m_recordSet, QStringLiteral("模板库"), QStringLiteral("诊断 ASC"));
    DbMoveFirst(m_recordSet);
    FillSampleCaseTree();
    // A library that cannot be read is told, and shows no count that would pass for an empty one.
    if (TellDatabaseFailure()) {
        m_filling = true;
        m_model->clear();
        m_caseNumbers.clear();
        m_filling = false;
        m_countLabel->clear();
        return;
    }
    // The count is taken from the record set just filtered and opened.
    m_countLabel->setText(SampleCaseCountText(department, recordCount(m_recordSet)));
}

void SampleCaseLayout::OnSampleCaseDepartment(const QString &department)
{
    // The department and caption change only after the session allows leaving. A refused leave
    // keeps the earlier department, list and caption.
    m_parts.session->LeaveFor([this, department] {
        m_department = department;
        m_currentRadio->setText(CurrentTemplatesCaption(department));
        ListSampleCases(SampleCaseCriterion(department), department);
    });
}

void SampleCaseLayout::OnMenuSampleCasesInternalMedicine() { OnSampleCaseDepartment(QStringLiteral("内科")); }
void SampleCaseLayout::OnMenuSampleCasesSurgery() { OnSampleCaseDepartment(QStringLiteral("外科")); }
void SampleCaseLayout::OnMenuSampleCasesGynecology() { OnSampleCaseDepartment(QStringLiteral("妇科")); }
void SampleCaseLayout::OnMenuSampleCasesOrthopedics() { OnSampleCaseDepartment(QStringLiteral("骨科")); }

void SampleCaseLayout::OnAllTemplatesRadioClicked()
{
    // No criterion and no department: the count label is given an empty department.
    ListSampleCases(QString(), QString());
}

void SampleCaseLayout::OnCurrentTemplatesRadioClicked()
{
    // Before any department item there is no department: the criterion then matches no case.
    ListSampleCases(Criterion::equals(QStringLiteral("科别"), m_department).text(), m_department);
}

void SampleCaseLayout::FillSampleCaseTree()
{
    // The model reset can change the current index; m_filling keeps that from being taken as a
    // pick.
    m_filling = true;
    m_model->clear();
    m_caseNumbers.clear();
    const std::vector<SampleCaseItem> items = ReadSampleCaseItems(m_recordSet, m_connection);
    for (const SampleCaseItem &item : items) {
        auto *row = new QStandardItem(PatientListIcon(item.iconIndex), item.diagnosis);
        // The icon index is also stored under Qt::UserRole.
        row->setData(item.iconIndex, Qt::UserRole);
        row->setToolTip(item.diagnosis); // the list elides a long diagnosis
        m_model->appendRow(row);
        // m_caseNumbers runs parallel to the model's rows: row i's case is m_caseNumbers[i].
        m_caseNumbers.push_back(item.inpatientNumber);
    }
    m_filling = false;
}

void SampleCaseLayout::OnSampleCaseTreeItemSelected()
{
    // Reconnects on every pick, then opens the library table.
    if (Connect())
        DbOpenTable(m_recordSet, QStringLiteral("模板库"));
    const int row = m_tree->currentIndex().row();
    // Guards the index; a row outside the list reads with an empty number. For example, with
    // numbers {101, 205, 330}, row 2 reads case "330".
    const bool listed = row >= 0 && row < static_cast<int>(m_caseNumbers.size());
    ReadSampleCase(m_recordSet, listed ? QString::number(m_caseNumbers[std::size_t(row)]) : QString(),
                   m_values.currentPatient);
    if (TellDatabaseFailure()) {
        // An unreadable library: no earlier document stays on screen under the picked case.
        m_parts.document->hide();
        m_parts.tabs->hide();
        m_leave->hide();
        m_caseLabel->clear();
        return;
    }
    m_parts.document->show();
    m_leave->show();
    m_parts.tabs->show();
    PatientInfo &patient = m_values.currentPatient;
    // The admission date text is derived from the date-time just read.
    patient.admissionDateText = DatePartText(patient.admissionDateTime);
    // Status bar part 3 shows the case's attending doctor.
    m_parts.statusBar->setPartText(3, patient.attendingDoctor);
    m_caseLabel->setText(PatientInfoText(patient));
    const int tabs = RebuildSampleCaseTabs(*m_parts.tabs, *m_parts.document, m_values);
    // The exit button keeps its height and moves to a left edge computed from the number of
    // rebuilt tabs.
    m_leave->move(SampleLeaveButtonLeft(tabs), m_leave->y());
    m_parts.session->Refresh();
}

void SampleCaseLayout::OnRecordTabChanged()
{
    // Reopens the record of the newly current tab, then refreshes the session's state.
    OpenCurrentRecord(*m_parts.tabs, *m_parts.document, m_values, true);
    m_parts.session->Refresh();
}

void SampleCaseLayout::OnLeaveTemplateLibraryMode()
{
    m_switchLayout(MainLayout::Patient);
}

} // namespace corvalen
