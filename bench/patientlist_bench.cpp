// What a doctor waits for in the patient list: from the click on 出院 until the list and its count
// are painted, with a screen reader's bridge on, for 1 000 000 discharged patients (the whole
// department) and for 100 000 of them (one doctor's), each beside the sqlite3 command line reading
// the same rows in the same run; the same 100 000 with the bridge off; and choosing a patient with
// 40 record files until the tabs and the record are painted.
//
// The bridge needs an X display and a D-Bus session; bench/support/accessible-run.sh gives both:
//     bash bench/support/accessible-run.sh build/bench/bench_patientlist_bench
// A run without the bridge says so and fails instead of reporting figures without it.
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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTreeView>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace corvalen;

namespace {

constexpr int kDischarged = 1000000;
constexpr int kDoctorShare = 10; // every 10th patient is 李医生's: 100 000 of them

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

struct Db {
    sqlite3 *p = nullptr;
    ~Db() { sqlite3_close(p); }
};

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
        // Made in SQL, as a ward's years of history would stand in the file.
        const QByteArray seed = QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO 出院病人 (住院号, 姓名, 性别, 年龄, 住址, 诊断, 入院日期, 日期部分, 月部分, 床号, 主管医生) "
            "SELECT 1000000 + i, '病人' || i, CASE i % 2 WHEN 0 THEN '女' ELSE '男' END, i % 95, '城关镇', "
            "'腰椎间盘突出症', '2008-03-05 15:20:00', '2008年3月5日', '3月', i % 60, "
            "CASE WHEN i % %2 = 0 THEN '李医生' ELSE '医生' || (i % 37) END FROM n;"
            "INSERT INTO 在院病人 (住院号, 姓名, 性别, 年龄, 诊断, 入院日期, 床号, 主管医生) VALUES "
            "(500, '王芳', '女', 40, '骨折', '2008-03-05 15:20:00', 1, '李医生'), "
            "(501, '赵敏', '女', 40, '骨折', '2008-03-05 15:20:00', 1, '李医生');"
            "COMMIT;").arg(kDischarged - 1).arg(kDoctorShare).toUtf8();
        if (sqlite3_exec(db.p, seed.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            qWarning("seeding failed: %s", sqlite3_errmsg(db.p));
            return;
        }

        // 40 record files for 王芳 and 39 for 赵敏 (no 机动2), so that every choice changes the tabs.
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
                if (!(name.startsWith(QStringLiteral("赵敏")) && key == QStringLiteral("机动2"))
                    && !doc::saveEwdFile(QDir(dir.path()).filePath(QStringLiteral("病历库/") + name + key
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
        WaitForPaint(window.get(), [] { return true; });
    }
    template <typename T> T *get(const char16_t *name)
    {
        return window->findChild<T *>(QString::fromUtf16(name));
    }

    /**
     * Processes events until a widget inside `area` has been painted since this call and `done`
     * holds: what the user sees, not only what the handler has set. False after 120 s.
     */
    static bool WaitForPaint(QWidget *area, const std::function<bool()> &done)
    {
        return WaitForPaint(std::vector<QWidget *>{area}, done);
    }
    /** The same for several areas, each of which must have been painted. */
    static bool WaitForPaint(const std::vector<QWidget *> &areas, const std::function<bool()> &done)
    {
        struct PaintSeen : QObject {
            std::vector<QWidget *> areas;
            std::vector<bool> painted;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && watched->isWidgetType())
                    for (std::size_t i = 0; i < areas.size(); ++i)
                        if (watched == areas[i] || areas[i]->isAncestorOf(static_cast<QWidget *>(watched)))
                            painted[i] = true;
                return false;
            }
            bool all() const { return std::all_of(painted.begin(), painted.end(), [](bool p) { return p; }); }
        } seen;
        seen.areas = areas;
        seen.painted.assign(areas.size(), false);
        qApp->installEventFilter(&seen);
        QElapsedTimer clock;
        clock.start();
        while (!(seen.all() && done()) && clock.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        qApp->removeEventFilter(&seen);
        return seen.all() && done();
    }
};

/** The platform's accessibility bridge (AT-SPI on X), or none. */
QPlatformAccessibility *Bridge()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

/** Turns the bridge on or off as a screen reader's coming and going does. */
void SetBridge(bool on)
{
    if (QPlatformAccessibility *bridge = Bridge())
        bridge->setActive(on);
}

/** The bridge a screen reader talks to must be there and on; a run without it fails. */
bool RequireBridge(benchmark::State &state)
{
    if (!TheWard().ok) {
        state.SkipWithError("ward not set up");
        return false;
    }
    SetBridge(true);
    // The bridge turns on when the accessibility bus has answered.
    QElapsedTimer clock;
    clock.start();
    while (!QAccessible::isActive() && Bridge() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!QAccessible::isActive()) {
        state.SkipWithError("the accessibility bridge is not on (no AT-SPI bus): run under "
                            "bench/support/accessible-run.sh");
        return false;
    }
    return true;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

/** The sqlite3 command line reading the rows the list shows, its output thrown away. */
void Sqlite3CommandLine(benchmark::State &state, const char *sql)
{
    if (!TheWard().ok) {
        state.SkipWithError("ward not set up");
        return;
    }
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        state.SkipWithError("the sqlite3 command line is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(sqlite3, {QStringLiteral("-readonly"), TheWard().library, QString::fromUtf8(sql)});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
}

const char kWholeDepartmentSql[] = "SELECT 住院号, 姓名, 性别, 年龄, 诊断 FROM 出院病人";
const char kOneDoctorSql[] = "SELECT 住院号, 姓名, 性别, 年龄, 诊断 FROM 出院病人 WHERE 主管医生 = '李医生'";

void BM_Sqlite3_WholeDepartment(benchmark::State &state) { Sqlite3CommandLine(state, kWholeDepartmentSql); }
void BM_Sqlite3_OneDoctor(benchmark::State &state) { Sqlite3CommandLine(state, kOneDoctorSql); }

/** From the click on 出院 until the list and its count are painted. */
void ListDischarged(benchmark::State &state, bool wholeDepartment, bool bridge)
{
    if (!RequireBridge(state))
        return;
    WindowSetup setup(QStringLiteral("李医生"));
    if (wholeDepartment)
        setup.get<QCheckBox>(u"选择框1")->click();
    QTreeView *tree = setup.get<QTreeView>(u"病人列表框");
    auto *count = setup.get<QLabel>(u"透明标签2");
    const QString expected =
        PatientCountText(PatientState::Discharged, wholeDepartment ? kDischarged : kDischarged / kDoctorShare);
    SetBridge(bridge);
    if (QAccessible::isActive() != bridge) {
        state.SkipWithError("the accessibility bridge could not be turned off");
        return;
    }
    for (auto _ : state) {
        setup.window->patientList().OnShowDischargedPatients();
        if (!WindowSetup::WaitForPaint(tree, [&] { return count->text() == expected && count->isVisible(); })) {
            state.SkipWithError("the list was not painted");
            break;
        }
        // What a screen reader reads of the list: the rows in view, through the same model.
        if (bridge) {
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(tree);
            const int shown = tree->viewport()->height() / std::max(1, tree->sizeHintForRow(0));
            for (int row = 0; row < shown && list && list->tableInterface(); ++row)
                if (QAccessibleInterface *cell = list->tableInterface()->cellAt(row, 0))
                    benchmark::DoNotOptimize(cell->text(QAccessible::Name));
        }
    }
    SetBridge(true);
    state.counters["rows"] = setup.window->patientListModel()->rowCount();
    state.counters["bridge"] = bridge ? 1 : 0;
    state.counters["peak_MB"] = PeakMegabytes();
}

void BM_ListDischarged_WholeDepartment(benchmark::State &state) { ListDischarged(state, true, true); }
void BM_ListDischarged_OneDoctor(benchmark::State &state) { ListDischarged(state, false, true); }
void BM_ListDischarged_OneDoctorBridgeOff(benchmark::State &state) { ListDischarged(state, false, false); }

// Choosing among the 1 000 000 listed patients, far apart in the list, until the choice is painted.
void BM_SelectAmongDischarged(benchmark::State &state)
{
    if (!RequireBridge(state))
        return;
    WindowSetup setup(QStringLiteral("李医生"));
    setup.get<QCheckBox>(u"选择框1")->click();
    setup.window->patientList().OnShowDischargedPatients();
    QTreeView *tree = setup.get<QTreeView>(u"病人列表框");
    WindowSetup::WaitForPaint(tree, [] { return true; });
    PatientListModel *model = setup.window->patientListModel();
    int row = kDischarged - 1;
    for (auto _ : state) {
        const QString name = model->itemText(row);
        tree->setCurrentIndex(model->index(row, 0)); // runs the selection handler
        tree->scrollTo(model->index(row, 0));
        auto *nameBox = setup.window->findChild<QWidget *>(QStringLiteral("编辑框1"));
        if (!WindowSetup::WaitForPaint(tree, [&] { return nameBox->property("text").toString() == name; })) {
            state.SkipWithError("the choice was not painted");
            break;
        }
        row = row ? 0 : kDischarged - 1;
    }
    state.counters["rows"] = model->rowCount();
    state.counters["peak_MB"] = PeakMegabytes();
}

// A patient with 40 record files: from the choice until the tabs and the admission record are painted.
void BM_SelectPatientWith40Records(benchmark::State &state)
{
    if (!RequireBridge(state))
        return;
    WindowSetup setup(QStringLiteral("李医生"));
    setup.window->patientList().OnShowInHospitalPatients();
    QTreeView *tree = setup.get<QTreeView>(u"病人列表框");
    PatientListModel *model = setup.window->patientListModel();
    QWidget *tabs = setup.window->findChild<QWidget *>(QStringLiteral("高级选择夹1"));
    QWidget *document = setup.window->findChild<QWidget *>(QStringLiteral("办公组件1"));
    WindowSetup::WaitForPaint(tree, [] { return true; });
    if (model->rowCount() != 2 || !tabs || !document) {
        state.SkipWithError("patients not listed");
        return;
    }
    int row = 0;
    for (auto _ : state) {
        tree->setCurrentIndex(model->index(row, 0)); // runs the selection handler
        // Both the tab row and the document must have been painted for the choice to be seen.
        const int expected = row == 0 ? 40 : 39;
        if (!WindowSetup::WaitForPaint({tabs, document}, [&] { return tabs->property("count").toInt() == expected; })) {
            state.SkipWithError("the choice was not painted");
            break;
        }
        row = 1 - row;
    }
    state.counters["tabs"] = tabs->property("count").toInt();
}

BENCHMARK(BM_Sqlite3_WholeDepartment)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDischarged_WholeDepartment)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3_OneDoctor)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDischarged_OneDoctor)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDischarged_OneDoctorBridgeOff)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAmongDischarged)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectPatientWith40Records)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
