// The patient list with 100 000 discharged patients, listed for the whole department and for one
// doctor with 1 000 of them, beside a raw prepared statement reading the same rows into a vector;
// and selecting a patient who has 40 record files.
#include "database.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "installation.h"
#include "mainwindow.h"
#include "patientlistpanel.h"
#include "patientlist.h"
#include "prompter.h"
#include "settings.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

using namespace corvalen;

namespace {

constexpr int kDischarged = 100000;
constexpr int kDoctorShare = 100; // every 100th patient is 李医生's: 1 000 of them

/** A prompter that answers every question with OK and shows nothing. */
class SilentPrompter final : public Prompter {
public:
    Answer message(QWidget *, const QString &, const QString &, Icon, Buttons) override
    {
        return Answer::Ok;
    }
    bool input(QWidget *, const QString &, const QString &, const QString &, QString *) override
    {
        return false;
    }
    FileAnswer openFile(QWidget *, const FileDialog &) override { return {}; }
    FileAnswer saveFile(QWidget *, const FileDialog &) override { return {}; }
};

struct Row {
    int number;
    QString name, sex;
    int age;
    QString diagnosis;
};

struct Stmt {
    sqlite3_stmt *p = nullptr;
    ~Stmt() { sqlite3_finalize(p); }
};
struct Db {
    sqlite3 *p = nullptr;
    ~Db() { sqlite3_close(p); }
};

QString Text(sqlite3_stmt *s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

/** The installed run directory with the seeded patients and record files, made once per run. */
struct Ward {
    QTemporaryDir dir;
    QString library;
    bool ok = false;

    Ward()
    {
        const QString data =
            QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../data"));
        QString error;
        if (!InstallRunDirectory(dir.path(), data, QString(), &error)) {
            qWarning("install failed: %s", qPrintable(error));
            return;
        }
        library = QDir(dir.path()).filePath(QStringLiteral("库.mdb"));
        Db db;
        if (sqlite3_open(library.toUtf8().constData(), &db.p) != SQLITE_OK)
            return;
        sqlite3_exec(db.p, "BEGIN", nullptr, nullptr, nullptr);
        {
            Stmt insert;
            sqlite3_prepare_v2(db.p,
                               "INSERT INTO 出院病人 (住院号, 姓名, 性别, 年龄, 住址, 诊断, 入院日期, 日期部分, "
                               "月部分, 床号, 主管医生) VALUES (?, ?, ?, ?, '城关镇', ?, '2008-03-05 15:20:00', "
                               "'2008年3月5日', '3月', ?, ?)",
                               -1, &insert.p, nullptr);
            for (int i = 0; i < kDischarged; ++i) {
                const QByteArray name = (QStringLiteral("病人") + QString::number(i)).toUtf8();
                const QByteArray doctor = (i % kDoctorShare == 0 ? QStringLiteral("李医生")
                                                                 : QStringLiteral("医生") + QString::number(i % 37))
                                              .toUtf8();
                sqlite3_bind_int(insert.p, 1, 100000 + i);
                sqlite3_bind_text(insert.p, 2, name.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert.p, 3, i % 2 ? "男" : "女", -1, SQLITE_STATIC);
                sqlite3_bind_int(insert.p, 4, i % 95);
                sqlite3_bind_text(insert.p, 5, "腰椎间盘突出症", -1, SQLITE_STATIC);
                sqlite3_bind_int(insert.p, 6, i % 60);
                sqlite3_bind_text(insert.p, 7, doctor.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insert.p);
                sqlite3_reset(insert.p);
            }
            for (int i = 0; i < 2; ++i) {
                const QByteArray sql = QStringLiteral(
                                           "INSERT INTO 在院病人 (住院号, 姓名, 性别, 年龄, 诊断, 入院日期, 床号, 主管医生) "
                                           "VALUES (%1, '%2', '女', 40, '骨折', '2008-03-05 15:20:00', 1, '李医生')")
                                           .arg(500 + i)
                                           .arg(i ? QStringLiteral("赵敏") : QStringLiteral("王芳"))
                                           .toUtf8();
                sqlite3_exec(db.p, sql.constData(), nullptr, nullptr, nullptr);
            }
        }
        sqlite3_exec(db.p, "COMMIT", nullptr, nullptr, nullptr);

        // 40 record files for each of the two in-hospital patients.
        QStringList keys = {"住院病历", "病程记录", "手术记录", "术后病程", "急危重病例讨论", "死亡病例讨论",
                            "死亡记录", "出院记录", "首页", "出院证明", "机动1", "机动2"};
        for (int n = 2; n <= 15; ++n)
            keys << QStringLiteral("手术记录%1").arg(n) << QStringLiteral("术后病程%1").arg(n);
        doc::EwdDocument document;
        QTextCursor cursor(document.body());
        for (int i = 0; i < 60; ++i)
            cursor.insertText(QStringLiteral("患者于入院前三天无明显诱因出现腰痛，伴左下肢放射痛。\n"));
        for (const QString &name : {QStringLiteral("王芳500"), QStringLiteral("赵敏501")})
            for (const QString &key : keys)
                if (!doc::saveEwdFile(QDir(dir.path()).filePath(QStringLiteral("病历库/") + name + key
                                                                 + QStringLiteral(".ewd")),
                                      document))
                    return;
        ok = keys.size() == 40;
    }
};

Ward &TheWard()
{
    static Ward ward; // built once for all benchmarks of this program
    return ward;
}

struct WindowSetup {
    SilentPrompter prompter;
    Settings settings;
    ProgramValues values;
    std::unique_ptr<MainWindow> window;

    explicit WindowSetup(const QString &user)
    {
        values.runDirectory = TheWard().dir.path();
        values.currentUserName = user;
        values.userLevel = QStringLiteral("主任");
        values.prompter = &prompter;
        values.settings = &settings;
        window = std::make_unique<MainWindow>(values);
        window->resize(1035, 758);
        window->show();
    }
    template <typename T> T *get(const char16_t *name)
    {
        return window->findChild<T *>(QString::fromUtf16(name));
    }
};

void RawRead(benchmark::State &state, bool doctorOnly)
{
    if (!TheWard().ok) {
        state.SkipWithError("ward not set up");
        return;
    }
    Db db;
    sqlite3_open_v2(TheWard().library.toUtf8().constData(), &db.p, SQLITE_OPEN_READONLY, nullptr);
    Stmt s;
    sqlite3_prepare_v2(db.p,
                       doctorOnly ? "SELECT 住院号, 姓名, 性别, 年龄, 诊断 FROM 出院病人 WHERE 主管医生 = ?"
                                  : "SELECT 住院号, 姓名, 性别, 年龄, 诊断 FROM 出院病人",
                       -1, &s.p, nullptr);
    for (auto _ : state) {
        sqlite3_reset(s.p);
        if (doctorOnly)
            sqlite3_bind_text(s.p, 1, "李医生", -1, SQLITE_STATIC);
        std::vector<Row> rows;
        while (sqlite3_step(s.p) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int(s.p, 0), Text(s.p, 1), Text(s.p, 2),
                            sqlite3_column_int(s.p, 3), Text(s.p, 4)});
        benchmark::DoNotOptimize(rows.data());
        state.counters["rows"] = static_cast<double>(rows.size());
    }
}

void BM_RawRead_WholeDepartment(benchmark::State &state) { RawRead(state, false); }
void BM_RawRead_OneDoctor(benchmark::State &state) { RawRead(state, true); }

void ListDischarged(benchmark::State &state, bool wholeDepartment)
{
    if (!TheWard().ok) {
        state.SkipWithError("ward not set up");
        return;
    }
    WindowSetup setup(QStringLiteral("李医生"));
    if (wholeDepartment)
        setup.get<QCheckBox>(u"选择框1")->click();
    for (auto _ : state) {
        setup.window->patientList().OnShowDischargedPatients();
        QApplication::processEvents(); // the tree lays out its new rows
        state.counters["rows"] = setup.window->patientListModel()->rowCount();
    }
    state.counters["accessible"] = QAccessible::isActive();
}

void BM_ListDischarged_WholeDepartment(benchmark::State &state) { ListDischarged(state, true); }

// Choosing among the 100 000 listed patients, far apart in the list; with a screen reader each
// choice is announced through the list's accessible interface.
void BM_SelectAmongDischarged(benchmark::State &state)
{
    if (!TheWard().ok) {
        state.SkipWithError("ward not set up");
        return;
    }
    WindowSetup setup(QStringLiteral("李医生"));
    setup.get<QCheckBox>(u"选择框1")->click();
    setup.window->patientList().OnShowDischargedPatients();
    QApplication::processEvents();
    QTreeView *tree = setup.get<QTreeView>(u"病人列表框");
    PatientListModel *model = setup.window->patientListModel();
    int row = 0;
    for (auto _ : state) {
        tree->setCurrentIndex(model->index(row, 0)); // runs the selection handler
        QApplication::processEvents();
        row = row ? 0 : kDischarged / 2;
    }
    state.counters["rows"] = model->rowCount();
    state.counters["accessible"] = QAccessible::isActive();
}
void BM_ListDischarged_OneDoctor(benchmark::State &state) { ListDischarged(state, false); }

// The fill alone, on the record set without the window, to tell the list's share from the engine's.
void BM_FillOnly_WholeDepartment(benchmark::State &state)
{
    if (!TheWard().ok) {
        state.SkipWithError("ward not set up");
        return;
    }
    DbConnection connection;
    RecordSet set;
    PatientListModel model;
    for (auto _ : state) {
        DbConnectAccess(connection, TheWard().library, QString());
        DbSetFilter(set, QString());
        DbSetConnection(set, connection);
        DbOpenTable(set, QStringLiteral("出院病人"));
        FillPatientList(set, connection, model);
        state.counters["rows"] = model.rowCount();
    }
}

void BM_SelectPatientWith40Records(benchmark::State &state)
{
    if (!TheWard().ok) {
        state.SkipWithError("ward not set up");
        return;
    }
    WindowSetup setup(QStringLiteral("李医生"));
    setup.window->patientList().OnShowInHospitalPatients();
    QTreeView *tree = setup.get<QTreeView>(u"病人列表框");
    PatientListModel *model = setup.window->patientListModel();
    if (model->rowCount() != 2) {
        state.SkipWithError("patients not listed");
        return;
    }
    int row = 0;
    for (auto _ : state) {
        tree->setCurrentIndex(model->index(row, 0)); // runs the selection handler
        row = 1 - row;
    }
    state.counters["tabs"] = setup.window->findChild<QWidget *>(QStringLiteral("高级选择夹1"))
                                 ->property("count")
                                 .toInt();
}

BENCHMARK(BM_RawRead_WholeDepartment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDischarged_WholeDepartment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAmongDischarged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillOnly_WholeDepartment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead_OneDoctor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDischarged_OneDoctor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectPatientWith40Records)->Unit(benchmark::kMillisecond);

} // namespace
