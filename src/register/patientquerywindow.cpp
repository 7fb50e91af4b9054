/*
 * Builds a modal query dialog of five rows, each a caption, an input and a "确定" button. Each
 * button, and Enter in a row's text box, wraps that row's value in a criterion and passes it to
 * Search. Search asks the hooks for the shown state, empties the main list and connects to 库.mdb.
 * It then opens that state's patient table with the criterion as its filter, closes the dialog,
 * fills the list model and shows a summary with the row count. The connection and record set are
 * members reused by every search.
 */
#include "patientquerywindow.h"

#include "settings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvalen {

PatientQueryWindow::PatientQueryWindow(ProgramValues &values, PatientQueryHooks hooks, QWidget *parent)
    : QDialog(parent), m_values(values), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("PatientQueryWindow"));
    setWindowTitle(QStringLiteral("查询窗口"));
    setFixedSize(262, 169);
    setModal(true);

    // Each row ties a caption, the input widget, the object names and the handler so that one loop
    // lays out and wires all five rows the same way.
    struct Row {
        const char16_t *caption;
        QWidget *input;
        const char16_t *inputName;
        const char16_t *buttonName;
        void (PatientQueryWindow::*handler)();
    };
    m_name = new QLineEdit(this);
    m_number = new QLineEdit(this);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_month = new QComboBox(this);
    m_month->setEditable(true);
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(QString::number(month) + QStringLiteral("月"));
    // Index -1 leaves the editable month box empty, so no month is preselected and nothing is
    // searched until a month is picked or typed.
    m_month->setCurrentIndex(-1);
    m_diagnosis = new QComboBox(this);
    m_diagnosis->setEditable(true);

    const Row rows[] = {
        {u"姓    名", m_name, u"编辑框1", u"按钮1", &PatientQueryWindow::OnQueryByName},
        {u"住 院 号", m_number, u"编辑框2", u"按钮2", &PatientQueryWindow::OnQueryByInpatientNumber},
        {u"入院时间", m_date, u"日期框1", u"按钮3", &PatientQueryWindow::OnQueryByAdmissionDate},
        {u"入院月份", m_month, u"组合框2", u"按钮4", &PatientQueryWindow::OnQueryByAdmissionMonth},
        {u"诊    断", m_diagnosis, u"组合框1", u"按钮5", &PatientQueryWindow::OnQueryByDiagnosis},
    };
    // Rows start at y 10 and step down 31 pixels (10, 41, 72, 103, 134). The last row ends at 154,
    // inside the fixed height of 169.
    int y = 10;
    for (const Row &row : rows) {
        auto *caption = new QLabel(QString::fromUtf16(row.caption), this);
        caption->setGeometry(12, y, 60, 20);
        row.input->setObjectName(QString::fromUtf16(row.inputName));
        row.input->setGeometry(76, y, 128, 20);
        auto *button = new QPushButton(QStringLiteral("确定"), this);
        button->setObjectName(QString::fromUtf16(row.buttonName));
        button->setGeometry(212, y, 40, 20);
        // Without auto-default, pressing Enter in a box does not also click a default button, so
        // only that row's own handler runs.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, row.handler);
        // Enter in a row's box runs that row's search, as its "确定" does.
        QLineEdit *typed = qobject_cast<QLineEdit *>(row.input);
        // For a combo box, the handler is attached to its inner line edit, and NoInsert keeps
        // Enter from adding the typed text to the list as a new item.
        if (auto *combo = qobject_cast<QComboBox *>(row.input)) {
            combo->setInsertPolicy(QComboBox::NoInsert);
            typed = combo->lineEdit();
        }
        // The date edit is neither a line edit nor a combo box, so typed stays null and the date
        // row searches only through its button.
        if (typed)
            connect(typed, &QLineEdit::returnPressed, this, row.handler);
        y += 31;
    }
}

void PatientQueryWindow::OnQueryByName()
{
    Search(QueryCriterion(PatientQueryField::Name, m_name->text()));
}

void PatientQueryWindow::OnQueryByInpatientNumber()
{
    Search(QueryCriterion(PatientQueryField::InpatientNumber, m_number->text()));
}

void PatientQueryWindow::OnQueryByAdmissionDate()
{
    Search(QueryDateCriterion(m_date->date()));
}

void PatientQueryWindow::OnQueryByAdmissionMonth()
{
    Search(QueryCriterion(PatientQueryField::AdmissionMonth, m_month->currentText()));
}

void PatientQueryWindow::OnQueryByDiagnosis()
{
    Search(QueryCriterion(PatientQueryField::Diagnosis, m_diagnosis->currentText()));
}

void PatientQueryWindow::Search(const Criterion &criterion)
{
    // Without a shownState hook the state is empty, and the search does nothing.
    const std::optional<PatientState> state =
        m_hooks.shownState ? m_hooks.shownState() : std::nullopt;
    if (!state)
        return; // the menu command opens the window only with a state chosen
    if (m_hooks.clearPatientList)
        m_hooks.clearPatientList();
    const QString password = m_values.settings ? m_values.settings->databasePassword : QString();
    // If the connection fails, the method returns before accept(): the dialog stays open and the
    // main list, already cleared, stays empty.
    if (DbConnectAccess(m_connection, QDir(m_values.runDirectory).filePath(QStringLiteral("库.mdb")),
                        password)
        != 1)
        return;
    // The previous search's filter is cleared before the table is opened, and the new criterion is
    // applied only once the state's table is open.
    DbSetFilter(m_recordSet, QString());
    DbSetConnection(m_recordSet, m_connection);
    DbOpenTable(m_recordSet, PatientTableName(*state));
    DbSetFilter(m_recordSet, std::optional<Criterion>(criterion));
    // The dialog closes before the list is filled. Without a list model, count stays 0 and the
    // summary reports no rows.
    accept();
    int count = 0;
    if (m_hooks.listModel) {
        FillPatientListFromQuery(m_recordSet, m_connection, *m_hooks.listModel);
        count = m_hooks.listModel->rowCount();
    }
    DbCloseRecordSet(m_recordSet);
    ShowQueryResultSummary(m_hooks.view, *state, count);
}

} // namespace corvalen
