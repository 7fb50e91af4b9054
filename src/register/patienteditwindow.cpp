#include "patienteditwindow.h"

#include "patientselection.h"
#include "prompter.h"
#include "settings.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvalen {

namespace {

template <typename W> W *Place(W *widget, const QString &name, int x, int y, int w, int h)
{
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

void Label(QWidget *parent, const QString &text, int x, int y, int w = 72)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 20);
}

} // namespace

PatientEditWindow::PatientEditWindow(ProgramValues &values, PatientEditHooks hooks, QWidget *parent)
    : QDialog(parent), m_values(values), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("PatientEditWindow"));
    setWindowTitle(QStringLiteral("病史资料修改"));
    setFixedSize(368, 302);
    setModal(true);

    auto *heading = Place(new QLabel(QStringLiteral("患者一般信息修改"), this), QStringLiteral("透明标签6"),
                          80, 16, 264, 32);
    QFont font = heading->font();
    font.setPointSize(14);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);

    Label(this, QStringLiteral("姓  名："), 16, 56, 64);
    m_name = Place(new QLineEdit(this), QStringLiteral("编辑框1"), 80, 56, 64, 20);
    Label(this, QStringLiteral("年龄："), 152, 56, 40);
    m_age = Place(new QLineEdit(this), QStringLiteral("编辑框2"), 192, 56, 24, 20);
    Label(this, QStringLiteral("性别："), 232, 56, 48);
    m_sex = Place(new QComboBox(this), QStringLiteral("组合框2"), 280, 56, 48, 20);
    m_sex->setEditable(true);
    m_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    m_sex->setCurrentIndex(-1);

    Label(this, QStringLiteral("床  号："), 16, 96, 64);
    m_bed = Place(new QLineEdit(this), QStringLiteral("编辑框5"), 80, 96, 48, 24);
    Label(this, QStringLiteral("住院号："), 216, 96, 56);
    m_number = Place(new QLineEdit(this), QStringLiteral("编辑框3"), 272, 96, 64, 20);

    Label(this, QStringLiteral("入院日期"), 8, 128);
    m_admission = Place(new QDateTimeEdit(this), QStringLiteral("日期框1"), 80, 128, 128, 20);
    m_admission->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_admission->setCalendarPopup(true);
    Label(this, QStringLiteral("主管医生"), 216, 128, 64);
    m_doctor = Place(new QComboBox(this), QStringLiteral("组合框3"), 280, 128, 56, 20);
    m_doctor->setEditable(true);

    Label(this, QStringLiteral("家庭住址："), 8, 168);
    m_address = Place(new QLineEdit(this), QStringLiteral("编辑框4"), 80, 168, 256, 20);
    Label(this, QStringLiteral("西医诊断："), 8, 216);
    m_diagnosis = Place(new QComboBox(this), QStringLiteral("组合框1"), 80, 216, 192, 20);
    m_diagnosis->setEditable(true);
    m_ok = Place(new QPushButton(QStringLiteral("确定修改"), this), QStringLiteral("登记按钮"), 288, 216,
                 56, 24);
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &PatientEditWindow::OnPatientEditOk);

    OnPatientEditCreated();
}

QString PatientEditWindow::DatabasePassword() const
{
    return m_values.settings ? m_values.settings->databasePassword : QString();
}

QString PatientEditWindow::LibraryPath() const
{
    return QDir(m_values.runDirectory).filePath(QStringLiteral("库.mdb"));
}

void PatientEditWindow::OnPatientEditCreated()
{
    FillComboFromTable(m_doctor, m_connection, m_recordSet, LibraryPath(), DatabasePassword(),
                       QStringLiteral("主管医生"), QStringLiteral("医生姓名"));
    FillComboFromTable(m_diagnosis, m_connection, m_recordSet, LibraryPath(), DatabasePassword(),
                       QStringLiteral("疾病名称"), QStringLiteral("疾病名称"));

    PatientInfo &patient = m_values.currentPatient;
    const SelectedPatient &selected = m_hooks.selected;
    if (selected.shownState && !selected.numberText.isEmpty()
        && DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) == 1) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        if (DbOpenTable(m_recordSet, PatientTableName(*selected.shownState)) == 1
            && DbFind(m_recordSet, Criterion::equals(QStringLiteral("住院号"), selected.numberText)) == 1)
            ReadPatientRow(m_recordSet, patient);
        DbCloseRecordSet(m_recordSet);
    }

    m_name->setText(patient.patientName);
    m_age->setText(QString::number(patient.patientAge));
    m_bed->setText(QString::number(patient.bedNumber));
    m_number->setText(QString::number(patient.inpatientNumber));
    m_address->setText(patient.patientAddress);
    m_sex->setEditText(patient.patientSex);
    m_diagnosis->setEditText(patient.patientDiagnosis);
    m_doctor->setEditText(patient.attendingDoctor);
    // A row without an admission date offers the present minute rather than a date of no meaning.
    const QDateTime now = QDateTime::currentDateTime();
    m_admission->setDateTime(patient.admissionDateTime.isValid()
                                 ? patient.admissionDateTime
                                 : QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
}

PatientFieldInput PatientEditWindow::Input() const
{
    PatientFieldInput input;
    input.name = m_name->text();
    input.doctor = m_doctor->currentText();
    input.ageText = m_age->text();
    input.numberText = m_number->text();
    input.address = m_address->text();
    input.diagnosis = m_diagnosis->currentText();
    input.sex = m_sex->currentText();
    input.admission = m_admission->dateTime();
    input.bedText = m_bed->text();
    return input;
}

void PatientEditWindow::OnPatientEditOk()
{
    const PatientInfo &old = m_values.currentPatient;
    PatientEditOutcome outcome;
    const std::optional<PatientFields> fields = CheckPatientFields(Input());
    if (!fields) {
        outcome.result = PatientEditResult::InvalidFields;
    } else if (!m_hooks.selected.shownState) {
        outcome.result = PatientEditResult::RowNotFound;
    } else if (DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) != 1) {
        outcome.result = PatientEditResult::NoDatabase;
    } else {
        outcome = EditPatient(m_connection, m_recordSet, PatientTableName(*m_hooks.selected.shownState),
                              m_values.runDirectory, m_hooks.recordFileName, old.patientName,
                              old.inpatientNumber, *fields);
    }

    const bool edited = outcome.result == PatientEditResult::Edited;
    if (edited)
        accept();
    if (m_values.prompter)
        m_values.prompter->message(this, PatientEditMessage(outcome));
    if (m_hooks.refreshShownList)
        m_hooks.refreshShownList();
}

} // namespace corvalen
