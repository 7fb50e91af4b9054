// Record creation on an installation with 1 000 patients: a first progress note made end to end
// (template read, filled, saved, the new record opened as its tab's click would), and a patient
// registered with his admission record; each beside the document component's own open, fill, save
// and reopen of the same template.
#include "database.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "installation.h"
#include "patientregisterwindow.h"
#include "prompter.h"
#include "recordcreation.h"
#include "recordfiles.h"
#include "recordtabs.h"
#include "settings.h"
#include "templatesource.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace corvalen;

namespace {

// Times record creation against a temporary installation: each paired benchmark times the
// program's own path (CreateRecord, or the register dialog's OK) beside the document component
// driven directly through open, fill, save and reopen of the same template. Ward installs the run
// directory, builds the format templates and seeds the patients once, on the first call to
// TheWard. Creation then gathers the prompter, settings, program values, tab row and component
// that each benchmark uses. SilentPrompter answers every message with OK, every input with false
// and every file dialog with an empty answer, so nothing waits on a user.
class SilentPrompter final : public Prompter {
public:
    Answer message(QWidget *, const QString &, const QString &, Icon, Buttons) override { return Answer::Ok; }
    bool input(QWidget *, const QString &, const QString &, const QString &, QString *) override { return false; }
    FileAnswer openFile(QWidget *, const FileDialog &) override { return {}; }
    FileAnswer saveFile(QWidget *, const FileDialog &) override { return {}; }
};

// The same admission time as the seeded rows' 入院日期, so the current patient matches his table row.
const QDateTime kAdmitted(QDate(2008, 3, 5), QTime(15, 20));

/** The installed run directory with its templates and 1 000 patients over the three tables. */
struct Ward {
    QTemporaryDir dir;
    bool ok = false;

    Ward()
    {
        const QDir source = QFileInfo(QStringLiteral(__FILE__)).dir();
        QString error;
        // Setup fails when installation fails or when building the format templates reports no
        // template built (a result of zero or less).
        if (!InstallRunDirectory(dir.path(), source.absoluteFilePath(QStringLiteral("../data")), QString(), &error)
            || BuildMissingFormatTemplates(source.absoluteFilePath(QStringLiteral("../templates/格式模板")),
                                           QDir(dir.path()).filePath(QStringLiteral("格式模板")), &error)
                   <= 0) {
            qWarning("setup failed: %s", qPrintable(error));
            return;
        }
        sqlite3 *db = nullptr;
        if (sqlite3_open(QDir(dir.path()).filePath(QStringLiteral("库.mdb")).toUtf8().constData(), &db)
            != SQLITE_OK)
            return;
        // One transaction around the 1 000 inserts, so they are written together rather than one
        // at a time.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const char *tables[] = {"在院病人", "待结病人", "出院病人"};
        // Rows are dealt round the three tables by i % 3: 在院病人 gets i = 0, 3, …, 999 (334 rows),
        // the other two 333 each; 住院号 runs from 1000 to 1999.
        for (int i = 0; i < 1000; ++i) {
            const QByteArray sql =
                QStringLiteral("INSERT INTO %1 (住院号, 姓名, 性别, 年龄, 住址, 诊断, 入院日期, 日期部分, 月部分, "
                               "床号, 主管医生) VALUES (%2, '病人%2', '男', 40, '城关镇', '颈椎病', "
                               "'2008-03-05 15:20:00', '2008年3月5日', '3月', 1, '张医生')")
                    .arg(QString::fromUtf8(tables[i % 3]))
                    .arg(1000 + i)
                    .toUtf8();
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ok = true;
    }
    QString path() const { return dir.path(); }
};

Ward &TheWard()
{
    // Built on the first call and shared by every benchmark, so setup cost falls outside all
    // timings and later benchmarks see files earlier ones left.
    static Ward ward;
    return ward;
}

// values holds pointers to this object's own prompter and settings, so a Creation is used where it
// was built.
struct Creation {
    SilentPrompter prompter;
    Settings settings;
    ProgramValues values;
    RecordTabRow tabs;
    // Declared after prompter so that prompter is constructed before the component receives its
    // address.
    doc::DocumentComponent component{&prompter};

    Creation()
    {
        values.runDirectory = TheWard().path();
        values.hospitalName = QStringLiteral("仁和医院");
        values.prompter = &prompter;
        values.settings = &settings;
        // Patient 病人1000 with 住院号 1000 is the seeded row for i = 0, which went into 在院病人.
        PatientInfo &p = values.currentPatient;
        p.patientName = QStringLiteral("病人1000");
        p.inpatientNumber = 1000;
        p.patientSex = QStringLiteral("男");
        p.patientAge = 40;
        p.patientDiagnosis = QStringLiteral("颈椎病");
        p.admissionDateTime = kAdmitted;
        p.bedNumber = 1;
    }
};

void BM_CreateFirstProgressNote(benchmark::State &state)
{
    if (!TheWard().ok) {
        state.SkipWithError("setup failed");
        return;
    }
    Creation c;
    RecordCreationContext context{.values = c.values,
                                  .tabs = c.tabs,
                                  .component = c.component,
                                  .parent = nullptr,
                                  .documentEditable = [] { return true; },
                                  .addItemCaption = {},
                                  .placeDocumentCombos = {},
                                  .now = {}};
    const QString file = RecordFileName(c.values, QStringLiteral("病程记录"));
    for (auto _ : state) {
        // Untimed: deleting the note and clearing the tabs makes every iteration create the
        // patient's first progress note again instead of finding one already there.
        state.PauseTiming();
        QFile::remove(file);
        c.tabs.ClearRecordTabs();
        state.ResumeTiming();
        if (CreateRecord(context, 1) != CreationResult::Created) {
            state.SkipWithError("not created");
            return;
        }
        // Timed with the creation, as opening the new tab is part of what the user waits for.
        c.component.DocOpenFile(file); // the new tab clicked
    }
}

void BM_ComponentProgressNoteOpenFillSave(benchmark::State &state)
{
    if (!TheWard().ok) {
        state.SkipWithError("setup failed");
        return;
    }
    Creation c;
    const PatientInfo &p = c.values.currentPatient;
    const QString templ = FormatTemplateFileName(c.values.runDirectory, QStringLiteral("病程记录"));
    // The comparison writes to its own file name under 病历库.
    const QString file = QDir(c.values.runDirectory).filePath(QStringLiteral("病历库/对照病程记录.ewd"));
    for (auto _ : state) {
        // Each iteration reopens the template, so the placeholders are present again for
        // DocReplaceText.
        c.component.DocOpenFile(templ);
        c.component.DocGetPageLayoutObject()->DocSetHeaderText(
            ContinuationHeader(c.values.hospitalName, p.patientName, p.inpatientNumber), 1);
        c.component.DocReplaceText(QStringLiteral("{姓名}"), p.patientName);
        c.component.DocReplaceText(QStringLiteral("{性别}"), QStringLiteral("男性"));
        c.component.DocReplaceText(QStringLiteral("{年龄}"), QStringLiteral("40岁"));
        c.component.DocReplaceText(QStringLiteral("{日期}"), QStringLiteral("2008-3-5-3Pm"));
        c.component.DocReplaceText(QStringLiteral("{诊断}"), p.patientDiagnosis);
        c.component.DocReplaceText(QStringLiteral("{入院日期}"), QStringLiteral("2008年3月5日15时"));
        c.component.DocSaveFile(file);
        c.component.DocOpenFile(file);
    }
}

void BM_RegisterPatientWithAdmissionRecord(benchmark::State &state)
{
    if (!TheWard().ok) {
        state.SkipWithError("setup failed");
        return;
    }
    Creation c;
    bool western = false;
    // Static, so numbers keep rising across repetitions: 50001, 50002, …, never one of the seeded
    // 1000–1999 or a number already registered in this run.
    static int number = 50000;
    for (auto _ : state) {
        // The dialog is built and its fields are filled while timing is paused, so only the OK
        // handler is measured.
        state.PauseTiming();
        PatientRegisterHooks hooks;
        hooks.writeAdmissionRecord = &WriteAdmissionRecord;
        // Points at a false kept alive for the whole loop, since the hooks hold its address.
        hooks.useWesternAdmissionFormat = &western;
        PatientRegisterWindow window(c.values, std::move(hooks));
        window.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("新病人"));
        window.findChild<QLineEdit *>(QStringLiteral("编辑框2"))->setText(QStringLiteral("58"));
        window.findChild<QComboBox *>(QStringLiteral("组合框2"))->setEditText(QStringLiteral("女"));
        window.findChild<QLineEdit *>(QStringLiteral("编辑框5"))->setText(QStringLiteral("12"));
        window.findChild<QLineEdit *>(QStringLiteral("编辑框3"))->setText(QString::number(++number));
        window.findChild<QLineEdit *>(QStringLiteral("编辑框4"))->setText(QStringLiteral("城关镇"));
        window.findChild<QComboBox *>(QStringLiteral("组合框1"))->setEditText(QStringLiteral("颈椎病"));
        window.findChild<QDateTimeEdit *>(QStringLiteral("日期框1"))->setDateTime(kAdmitted);
        state.ResumeTiming();
        window.OnPatientRegisterOk();
        // A registration that was not accepted stops the benchmark instead of timing an early
        // return.
        if (window.result() != QDialog::Accepted) {
            state.SkipWithError("not registered");
            return;
        }
    }
}

void BM_ComponentAdmissionOpenFillSave(benchmark::State &state)
{
    if (!TheWard().ok) {
        state.SkipWithError("setup failed");
        return;
    }
    Creation c;
    const QString templ = FormatTemplateFileName(c.values.runDirectory, QStringLiteral("女西医住院病历"));
    const QString file = QDir(c.values.runDirectory).filePath(QStringLiteral("病历库/对照住院病历.ewd"));
    // Fetched once and reused after every DocOpenFile, so each iteration fills the document just
    // opened through the same object.
    doc::DocumentObject *object = c.component.DocGetDocumentObject();
    const QString time = QStringLiteral("2008年3月5日15时");
    for (auto _ : state) {
        c.component.DocOpenFile(templ);
        object->DocSetBookmarkText(QStringLiteral("姓名"), QStringLiteral("新病人"));
        object->DocSetBookmarkText(QStringLiteral("年龄"), QStringLiteral("58岁"));
        object->DocSetBookmarkText(QStringLiteral("性别"), QStringLiteral("女"));
        object->DocSetTableCellText(QStringLiteral("Tab7"), 2, 4, QStringLiteral("颈椎病"));
        object->DocSetBookmarkText(QStringLiteral("住址"), QStringLiteral("城关镇"));
        object->DocSetBookmarkText(QStringLiteral("入院日期"), time);
        object->DocSetBookmarkText(QStringLiteral("采集时间"), time);
        object->DocSetTableCellText(QStringLiteral("Tab2"), 1, 1, c.values.hospitalName);
        object->DocSetTableCellText(QStringLiteral("Tab3"), 1, 1, c.values.hospitalName + QStringLiteral("病历续页"));
        object->DocSetTableCellText(QStringLiteral("Tab5"), 1, 1, QStringLiteral("姓名：新病人 住院号：1"));
        c.component.DocReplaceText(QStringLiteral("{诊断}"), QStringLiteral("颈椎病"));
        c.component.DocSaveFile(file);
        // Reopening the saved file matches the progress-note comparison's open, fill, save and
        // reopen.
        c.component.DocOpenFile(file);
    }
}

BENCHMARK(BM_CreateFirstProgressNote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponentProgressNoteOpenFillSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterPatientWithAdmissionRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponentAdmissionOpenFillSave)->Unit(benchmark::kMillisecond);

} // namespace
