#include "patientregisterwindow.h"

#include "datetext.h"
#include "prompter.h"
#include "settings.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace corvalen {

namespace {

const QString kFailed = QStringLiteral("病人登记失败\r\n请正确填写一般信息。");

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

/** A typed whole number (surrounding blanks allowed) not below `minimum`. */
std::optional<int> WholeNumber(const QString &text, int minimum)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < minimum)
        return std::nullopt;
    return value;
}

void FillCombo(QComboBox *combo, RecordSet &set, DbConnection &connection, const QString &field)
{
    combo->clear();
    DbMoveFirst(set);
    const int count = recordCount(set);
    for (int i = 0; i < count; ++i) {
        QString text;
        DbReadText(set, field, text);
        combo->addItem(text);
        DbMoveNext(set);
    }
    DbEndListRead(connection);
    combo->setCurrentIndex(-1); // no input gets a value of its own
}

} // namespace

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
    : QDialog(parent), m_values(values), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("PatientRegisterWindow"));
    setWindowTitle(QStringLiteral("病史采集"));
    setFixedSize(368, 302);
    setModal(true);

    auto *heading = Place(new QLabel(QStringLiteral("入院患者一般信息采集"), this),
                          QStringLiteral("透明标签6"), 56, 16, 248, 32);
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
    m_bed = Place(new QLineEdit(this), QStringLiteral("编辑框5"), 80, 96, 32, 24);
    Label(this, QStringLiteral("住院号："), 216, 96, 64);
    m_number = Place(new QLineEdit(this), QStringLiteral("编辑框3"), 280, 96, 64, 20);

    Label(this, QStringLiteral("入院日期"), 8, 128);
    m_admission = Place(new QDateTimeEdit(this), QStringLiteral("日期框1"), 80, 128, 128, 20);
    m_admission->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_admission->setCalendarPopup(true);
    const QDateTime now = QDateTime::currentDateTime();
    m_admission->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
    Label(this, QStringLiteral("主管医生"), 216, 128, 64);
    m_doctor = Place(new QComboBox(this), QStringLiteral("组合框3"), 280, 128, 64, 20);
    m_doctor->setEditable(true);

    Label(this, QStringLiteral("家庭住址："), 8, 168);
    m_address = Place(new QLineEdit(this), QStringLiteral("编辑框4"), 80, 168, 256, 20);
    Label(this, QStringLiteral("西医诊断："), 8, 216);
    m_diagnosis = Place(new QComboBox(this), QStringLiteral("组合框1"), 80, 216, 192, 20);
    m_diagnosis->setEditable(true);
    m_register = Place(new QPushButton(QStringLiteral("确定录入"), this), QStringLiteral("登记按钮"),
                       288, 216, 56, 24);
    m_register->setAutoDefault(false);
    connect(m_register, &QPushButton::clicked, this, &PatientRegisterWindow::OnPatientRegisterOk);

    OnPatientRegisterCreated();
}

QString PatientRegisterWindow::DatabasePassword() const
{
    return m_values.settings ? m_values.settings->databasePassword : QString();
}

void PatientRegisterWindow::OnPatientRegisterCreated()
{
    const QString library = QDir(m_values.runDirectory).filePath(QStringLiteral("库.mdb"));
    const struct {
        QComboBox *combo;
        const char16_t *table;
        const char16_t *field;
    } lists[] = {{m_doctor, u"主管医生", u"医生姓名"}, {m_diagnosis, u"疾病名称", u"疾病名称"}};
    for (const auto &list : lists) {
        list.combo->clear();
        if (DbConnectAccess(m_connection, library, DatabasePassword()) != 1)
            continue;
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        if (DbOpenTable(m_recordSet, QString::fromUtf16(list.table)) == 1)
            FillCombo(list.combo, m_recordSet, m_connection, QString::fromUtf16(list.field));
    }
    DbCloseRecordSet(m_recordSet);
}

void PatientRegisterWindow::OnPatientRegisterOk()
{
    Prompter *prompter = m_values.prompter;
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
    if (DbConnectAccess(m_connection, QDir(m_values.runDirectory).filePath(QStringLiteral("mbk.mdb")),
                        DatabasePassword())
        == 1) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        if (DbOpenTable(m_recordSet, QStringLiteral("修改")) == 1
            && DbFind(m_recordSet, Criterion::equals(QStringLiteral("名称"), QStringLiteral("选择框1"))) == 1)
            DbReadBool(m_recordSet, QStringLiteral("选中"), western);
        DbCloseRecordSet(m_recordSet);
    }
    if (m_hooks.useWesternAdmissionFormat)
        *m_hooks.useWesternAdmissionFormat = western;

    // 2. The number must be new in all three tables.
    const QString numberText = m_number->text();
    if (DbConnectAccess(m_connection, QDir(m_values.runDirectory).filePath(QStringLiteral("库.mdb")),
                        DatabasePassword())
        != 1) {
        tell(QStringLiteral("数据库无法打开，病人未登记。"));
        return;
    }
    DbSetFilter(m_recordSet, QString());
    DbSetConnection(m_recordSet, m_connection);
    const Criterion byNumber = Criterion::equals(QStringLiteral("住院号"), numberText);
    for (const char16_t *table : {u"出院病人", u"待结病人", u"在院病人"}) {
        if (DbOpenTable(m_recordSet, QString::fromUtf16(table)) == 1 && DbFind(m_recordSet, byNumber) == 1) {
            DbCloseRecordSet(m_recordSet);
            tell(QStringLiteral("你输入的住院号与以往重复。\r\n\r\n    请检查后重新输入！"));
            return;
        }
    }

    // 3. Empty number.
    if (numberText.isEmpty()) {
        DbCloseRecordSet(m_recordSet);
        tell(QStringLiteral("必须输入住院号，否则无法检索病历！\r\n\r\n若无住院号可随便输入数字，办理手续后记着修改！"));
        return;
    }

    // 4. Every field is checked before anything is written; the row is written in one transaction.
    const std::optional<int> number = WholeNumber(numberText, 1);
    const std::optional<int> age = WholeNumber(m_age->text(), 0);
    const std::optional<int> bed = WholeNumber(m_bed->text(), 0);
    const QDateTime admission = m_admission->dateTime();
    bool stored = false;
    if (number && age && bed && IsRecordFileNamePart(m_name->text()) && admission.isValid()
        && DbOpenTable(m_recordSet, QStringLiteral("在院病人")) == 1) {
        DbTransaction transaction(m_connection);
        const auto text = [&](const char16_t *field, const QString &value) {
            return DbWriteText(m_recordSet, QString::fromUtf16(field), value) == 1;
        };
        const auto integer = [&](const char16_t *field, int value) {
            return DbWriteInt(m_recordSet, QString::fromUtf16(field), value) == 1;
        };
        stored = transaction.isActive() && DbAddNew(m_recordSet) == 1 && DbUpdate(m_recordSet) == 1
                 && text(u"姓名", m_name->text()) && text(u"主管医生", m_doctor->currentText())
                 && integer(u"年龄", *age) && integer(u"住院号", *number)
                 && text(u"住址", m_address->text()) && text(u"诊断", m_diagnosis->currentText())
                 && text(u"性别", m_sex->currentText())
                 && DbWriteDateTime(m_recordSet, QStringLiteral("入院日期"), admission, 0) == 1
                 && text(u"日期部分", DatePartText(admission))
                 && text(u"月部分", MonthPartText(admission)) && integer(u"床号", *bed)
                 && DbMoveFirst(m_recordSet) == 1 && transaction.commit();
    }
    // The record set forgets a rolled-back row with it.
    DbCloseRecordSet(m_recordSet);

    if (!stored) {
        tell(kFailed);
        showInHospital();
        return;
    }

    // 5. The admission record of the row just stored.
    AdmissionRecordFill fill;
    fill.runDirectory = m_values.runDirectory;
    fill.hospitalName = m_values.hospitalName;
    fill.western = western;
    fill.name = m_name->text();
    fill.ageText = m_age->text();
    fill.sex = m_sex->currentText();
    fill.numberText = numberText;
    fill.inpatientNumber = *number;
    fill.address = m_address->text();
    fill.diagnosis = m_diagnosis->currentText();
    fill.admission = admission;
    QString error;
    const bool written = m_hooks.writeAdmissionRecord
                             ? m_hooks.writeAdmissionRecord(fill, &error)
                             : (error = QStringLiteral("住院病历无法写入。"), false);
    accept();
    if (written)
        tell(QStringLiteral("病人登记成功"));
    else
        tell(QStringLiteral("病人登记成功，但住院病历未能写入：\r\n") + error);
    showInHospital();
}

} // namespace corvalen
