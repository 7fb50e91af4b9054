/*
 * Registers a new inpatient from the fields form. The constructor presets the admission time to
 * the current minute and fills the form's lists from 库.mdb. OnPatientRegisterOk runs fixed steps
 * in order: it reads the admission format from mbk.mdb, checks the number against the three
 * patient tables and the fields, doctor and record names, then takes the lock and writes the
 * journal, the admission record and the row. Each failing check tells the doctor and returns
 * before anything is written. The connection and record set are members shared by the
 * constructor's list filling and every registration.
 */
#include "patientregisterwindow.h"

#include "attendingdoctors.h"
#include "ewdformat.h"
#include "patientjournal.h"
#include "prompter.h"
#include "settings.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace corvalen {

namespace {

// The opening of every field-check refusal; the text naming the wrong field is appended after it.
const QString kFailed = QStringLiteral("病人登记失败\r\n请正确填写一般信息。");

// The heading text, the places of the bed, number and doctor widgets, and the OK caption that this
// window gives the shared fields form.
PatientFieldsPlaces RegisterPlaces()
{
    PatientFieldsPlaces places;
    places.heading = QStringLiteral("入院患者一般信息采集");
    places.headingRect = QRect(56, 16, 248, 32);
    places.bed = QRect(80, 96, 32, 24);
    places.numberLabel = QRect(216, 96, 64, 20);
    places.number = QRect(280, 96, 64, 20);
    places.doctor = QRect(280, 128, 64, 20);
    places.okText = QStringLiteral("确定录入");
    return places;
}

} // namespace

// Rejects "." and "..", and any name containing '/', '\\' or NUL. An empty name passes, because
// the loop finds nothing to refuse.
bool IsRecordFileNamePart(const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    }
    return true;
}

PatientRegisterWindow::PatientRegisterWindow(ProgramValues &values, PatientRegisterHooks hooks,
                                             QWidget *parent)
    : QDialog(parent), m_values(values), m_hooks(std::move(hooks)), m_form(this, RegisterPlaces())
{
    setObjectName(QStringLiteral("PatientRegisterWindow"));
    setWindowTitle(QStringLiteral("病史采集"));
    setFixedSize(368, 302);
    setModal(true);

    const QDateTime now = QDateTime::currentDateTime();
    // Seconds are dropped, so a window opened at 14:37:52 shows 14:37.
    m_form.admission->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
    connect(m_form.ok, &QPushButton::clicked, this, &PatientRegisterWindow::OnPatientRegisterOk);

    OnPatientRegisterCreated();
}

QString PatientRegisterWindow::DatabasePassword() const
{
    // Without settings the password is empty.
    return m_values.settings ? m_values.settings->databasePassword : QString();
}

void PatientRegisterWindow::OnPatientRegisterCreated()
{
    // Fills the form's lists from 库.mdb and passes the doctor filter names that the doctor check
    // later compares against.
    m_form.FillLists(m_connection, m_recordSet, QDir(m_values.runDirectory).filePath(QStringLiteral("库.mdb")),
                     DatabasePassword(), DoctorFilterNames(m_values.runDirectory, DatabasePassword()));
}

void PatientRegisterWindow::OnPatientRegisterOk()
{
    Prompter *prompter = m_values.prompter;
    // Without a prompter, every message is silently skipped.
    const auto tell = [&](const QString &text) {
        if (prompter)
            prompter->message(this, text);
    };
    const auto showInHospital = [&] {
        if (m_hooks.showInHospitalPatients)
            m_hooks.showInHospitalPatients();
    };

    // 1. Admission format: row 选择框1 of 修改; kept as it was when the row cannot be read.
    bool western = m_hooks.useWesternAdmissionFormat && *m_hooks.useWesternAdmissionFormat;
    // If mbk.mdb cannot be opened, western keeps the hook's value, or false when there is no hook.
    if (DbConnectAccess(m_connection, QDir(m_values.runDirectory).filePath(QStringLiteral("mbk.mdb")),
                        DatabasePassword())
        == 1) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        // 选中 is read only when the table opens and the 选择框1 row is found; otherwise western stays
        // unchanged.
        if (DbOpenTable(m_recordSet, QStringLiteral("修改")) == 1
            && DbFind(m_recordSet, Criterion::equals(QStringLiteral("名称"), QStringLiteral("选择框1"))) == 1)
            DbReadBool(m_recordSet, QStringLiteral("选中"), western);
        DbCloseRecordSet(m_recordSet);
    }
    // Written back so that the next registration starts from the value just read.
    if (m_hooks.useWesternAdmissionFormat)
        *m_hooks.useWesternAdmissionFormat = western;

    // 2. The number must be new in all three tables.
    const QString numberText = m_form.Input().numberText;
    if (DbConnectAccess(m_connection, QDir(m_values.runDirectory).filePath(QStringLiteral("库.mdb")),
                        DatabasePassword())
        != 1) {
        const QString cause = DbFailureMessage(m_connection);
        // Falls back to a fixed text when the connection gives no cause.
        tell((cause.isEmpty() ? QStringLiteral("数据库无法打开") : cause) + QStringLiteral("，病人未登记。"));
        return;
    }
    DbSetFilter(m_recordSet, QString());
    DbSetConnection(m_recordSet, m_connection);
    const Criterion byNumber = Criterion::equals(QStringLiteral("住院号"), numberText);
    // A duplicate in any one of the three tables refuses the registration. A table that fails to
    // open is passed over here and caught by the failure check below.
    for (const char16_t *table : {u"出院病人", u"待结病人", u"在院病人"}) {
        if (DbOpenTable(m_recordSet, QString::fromUtf16(table)) == 1 && DbFind(m_recordSet, byNumber) == 1) {
            DbCloseRecordSet(m_recordSet);
            tell(QStringLiteral("你输入的住院号与以往重复。\r\n\r\n    请检查后重新输入！"));
            return;
        }
    }
    // A table that could not be read has not shown that the number is new.
    if (DbFailed(m_connection) == 1) {
        DbCloseRecordSet(m_recordSet);
        tell(DbFailureMessage(m_connection) + QStringLiteral("\r\n病人未登记。"));
        return;
    }

    // 3. Empty number.
    if (numberText.isEmpty()) {
        DbCloseRecordSet(m_recordSet);
        tell(QStringLiteral("必须输入住院号，否则无法检索病历！\r\n\r\n若无住院号可随便输入数字，办理手续后记着修改！"));
        return;
    }

    // 4. Every field is checked before anything is written, and the doctor's message names the
    // field that is wrong.
    const PatientFieldInput input = m_form.Input();
    // A non-empty text means the name is refused, and that text is shown unchanged.
    const QString refusedName = RefusedNameMessage(input);
    if (!refusedName.isEmpty()) {
        DbCloseRecordSet(m_recordSet);
        tell(refusedName);
        return;
    }
    // Returns no value when any field is invalid; PatientFieldsProblem then names the field.
    const std::optional<PatientFields> fields = CheckPatientFields(input);
    if (!fields) {
        DbCloseRecordSet(m_recordSet);
        tell(kFailed + QStringLiteral("\r\n") + PatientFieldsProblem(input));
        showInHospital();
        return;
    }
    // A patient whose doctor no doctor filter lists would show only under "全科".
    const QString doctorProblem = AttendingDoctorProblem(fields->doctor, m_form.filterNames());
    if (!doctorProblem.isEmpty()) {
        DbCloseRecordSet(m_recordSet);
        tell(doctorProblem);
        return;
    }
    // Refuses a name and number whose record files would already belong to another patient.
    if (RecordNameTaken(m_connection, m_recordSet, m_values.runDirectory, m_hooks.recordKeys, fields->name,
                        fields->inpatientNumber, std::nullopt)) {
        tell(RecordNameTakenMessage());
        return;
    }
    // The length rule is optional; without the hook, the file name length is not checked.
    if (m_hooks.recordNamesFit
        && !m_hooks.recordNamesFit(m_values.runDirectory, fields->name, fields->inpatientNumber)) {
        DbCloseRecordSet(m_recordSet);
        tell(RecordNamesTooLongMessage());
        return;
    }

    // 5. The admission record is written before the row and the journal says so first: a kill
    // between the two leaves a record of nobody, which the next start removes again.
    const PatientChangeLock lock(m_values.runDirectory);
    if (!lock.isLocked()) {
        DbCloseRecordSet(m_recordSet);
        tell(lock.refusal());
        return;
    }
    // A non-empty text from SettleBeforeChange refuses the registration before the journal is
    // written.
    if (const QString unsettled = SettleBeforeChange(m_values.runDirectory, DatabasePassword());
        !unsettled.isEmpty()) {
        DbCloseRecordSet(m_recordSet);
        tell(unsettled);
        return;
    }
    // For name 张三 and number 1024, this gives "张三1024住院病历.ewd".
    const QString recordName = AdmissionRecordFileName(fields->name, fields->inpatientNumber);
    PatientJournal journal;
    journal.kind = PatientJournal::Kind::Registration;
    journal.newName = fields->name;
    journal.newNumber = fields->inpatientNumber;
    journal.createdFile = recordName;
    // If the journal cannot be written, nothing has been written yet and registration stops.
    if (QString error; !WritePatientJournal(m_values.runDirectory, journal, &error)) {
        DbCloseRecordSet(m_recordSet);
        tell(error + QStringLiteral("\r\n病人未登记。"));
        return;
    }

    AdmissionRecordFill fill;
    fill.runDirectory = m_values.runDirectory;
    fill.hospitalName = m_values.hospitalName;
    fill.western = western;
    // The record gets the name, age and number as typed, alongside the checked inpatientNumber.
    fill.name = input.name;
    fill.ageText = input.ageText;
    fill.sex = input.sex;
    fill.numberText = numberText;
    fill.inpatientNumber = fields->inpatientNumber;
    fill.address = input.address;
    fill.diagnosis = input.diagnosis;
    fill.admission = input.admission;
    QString recordError;
    // Without a writer hook, the record counts as unwritten with a fixed reason, and registration
    // still goes on to store the row.
    const bool recordWritten = m_hooks.writeAdmissionRecord
                                   ? m_hooks.writeAdmissionRecord(fill, &recordError)
                                   : (recordError = QStringLiteral("住院病历无法写入。"), false);

    bool stored = false;
    // Any failing step short-circuits the chain before commit, leaving stored false. If the table
    // cannot be opened, stored also stays false.
    if (DbOpenTable(m_recordSet, QStringLiteral("在院病人")) == 1) {
        DbTransaction transaction(m_connection);
        stored = transaction.isActive() && DbAddNew(m_recordSet) == 1 && DbUpdate(m_recordSet) == 1
                 && WritePatientFields(m_recordSet, *fields) && DbMoveFirst(m_recordSet) == 1
                 && transaction.commit();
    }
    // The record set forgets a rolled-back row with it.
    DbCloseRecordSet(m_recordSet);

    if (!stored) {
        // Checked fields that were not stored failed in the database, not in the doctor's input.
        const QString record = QDir(QDir(m_values.runDirectory).filePath(QStringLiteral("病历库"))).filePath(recordName);
        // The journal is dropped only when no record file exists: none was written, or it was
        // removed. A record that could not be removed keeps the journal, so the next start can
        // clear it.
        if (!recordWritten || QFile::remove(record))
            RemovePatientJournal(m_values.runDirectory);
        const QString cause = DbFailureMessage(m_connection);
        tell(cause.isEmpty() ? QStringLiteral("数据库无法写入，病人未登记。") : cause + QStringLiteral("\r\n病人未登记。"));
        showInHospital();
        return;
    }
    // Row and record are both in place, so the journal is no longer needed.
    RemovePatientJournal(m_values.runDirectory);

    // The dialog closes only here, on a stored row. The message then depends on whether the record
    // file was written.
    accept();
    if (recordWritten)
        tell(QStringLiteral("病人登记成功"));
    else
        tell(AdmissionRecordNotCreatedMessage(m_values.runDirectory, recordName, recordError));
    showInHospital();
}

QString AdmissionRecordFileName(const QString &name, int inpatientNumber)
{
    // Name, number and suffix concatenated: "李四" with 7 gives "李四7住院病历.ewd".
    return name + QString::number(inpatientNumber) + QStringLiteral("住院病历.ewd");
}

QString AdmissionRecordNotCreatedMessage(const QString &runDirectory, const QString &recordName,
                                         const QString &error)
{
    // The writer's own text speaks of an old file left unchanged; here there was none.
    QString cause = error;
    // Only the writer's generic save failure is replaced: by the 病历库 folder's write problem when
    // one is found, otherwise by a fixed text.
    if (cause == doc::ewdtext::saveFailed) {
        const QString problem = FolderWriteProblem(QDir(runDirectory).filePath(QStringLiteral("病历库")));
        cause = problem.isEmpty() ? QStringLiteral("文件无法写入病历库。")
                                  : QStringLiteral("病历库文件夹") + problem + QStringLiteral("。");
    }
    // The message also tells the doctor how to create the record later from the selected patient.
    return QStringLiteral("病人登记成功，但住院病历“") + recordName + QStringLiteral("”没有建立：\r\n") + cause
           + QStringLiteral("\r\n排除原因后，请选中该病人，用“添加”→“住院病历”建立。");
}

} // namespace corvalen
