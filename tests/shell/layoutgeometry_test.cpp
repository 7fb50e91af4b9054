// Every layout of the main window at the form's size and at 800 × 600: no visible, enabled control
// covers another, every toolbar slot is clicked where it is seen, and the texts a doctor reads show
// whole; the splitter moves the panel and the document area together.

#include "formattemplatelayout.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "layoutfixture.h"
#include "toolbar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// Which screen the window shows before it is measured: a patient's record tabs, the
// format-template editor, or a sample case picked from the record library.
enum class Layout { Patient, TemplateEditing, SampleCase };

// One parameter row of the geometry test; `name` is both what PrintTo prints and the test-name
// suffix given at the instantiation.
struct GeometryCase {
    const char *name;
    Layout layout;
    int tabs; // tabs of the case on screen
    // Client size passed to resize, then asserted back before any check.
    QSize size;
};

// Every layout at 1035 × 758 and again at 800 × 600. Patient rows cover 1, 6, 7 and 20 tabs and
// sample-case rows 6 and 7, so the tab strip is measured with few and with many tabs. The template
// editor's count stays 0 because its tabs are never asserted.
const GeometryCase kCases[] = {
    {"Patient1Tab_1035x758", Layout::Patient, 1, {1035, 758}},
    {"Patient6Tabs_1035x758", Layout::Patient, 6, {1035, 758}},
    {"Patient7Tabs_1035x758", Layout::Patient, 7, {1035, 758}},
    {"Patient20Tabs_1035x758", Layout::Patient, 20, {1035, 758}},
    {"TemplateEditing_1035x758", Layout::TemplateEditing, 0, {1035, 758}},
    {"SampleCase6Tabs_1035x758", Layout::SampleCase, 6, {1035, 758}},
    {"SampleCase7Tabs_1035x758", Layout::SampleCase, 7, {1035, 758}},
    {"Patient1Tab_800x600", Layout::Patient, 1, {800, 600}},
    {"Patient6Tabs_800x600", Layout::Patient, 6, {800, 600}},
    {"Patient7Tabs_800x600", Layout::Patient, 7, {800, 600}},
    {"Patient20Tabs_800x600", Layout::Patient, 20, {800, 600}},
    {"TemplateEditing_800x600", Layout::TemplateEditing, 0, {800, 600}},
    {"SampleCase6Tabs_800x600", Layout::SampleCase, 6, {800, 600}},
    {"SampleCase7Tabs_800x600", Layout::SampleCase, 7, {800, 600}},
};

/** Record-type keys giving `tabs` tabs: the admission record, three singles, then numbered copies. */
QStringList KeysForTabs(int tabs, const QString &numbered)
{
    // The four keys that are always taken first; any further tabs come from the numbered keys the
    // loop appends.
    QStringList keys{QStringLiteral("住院病历"), QStringLiteral("病程记录"), QStringLiteral("手术记录"),
                     QStringLiteral("术后病程")};
    // Numbering starts at 2 and runs until the list is long enough. For tabs = 6 it appends 手术记录2
    // and 手术记录3. For tabs = 20 it appends 手术记录2 through 手术记录17.
    for (int n = 2; keys.size() < tabs; ++n)
        keys << numbered + QString::number(n);
    // mid cuts the fixed four when fewer tabs are wanted. For example, tabs = 1 leaves only 住院病历.
    return keys.mid(0, tabs);
}

// Lets gtest print a failing case by its name rather than as raw struct bytes.
void PrintTo(const GeometryCase &c, std::ostream *os) { *os << c.name; }

// Shared by the patient row and the sample-case row. Its length drives the tooltip check in the
// library tree and the no-scroll check on the information box.
const QString kLongDiagnosis = QStringLiteral("腰椎间盘突出症伴右下肢神经根受压及马尾综合征");

class LayoutGeometryTest : public LayoutTest, public ::testing::WithParamInterface<GeometryCase> {
protected:
    // Registers one in-hospital patient, writes one record file per key (each body is just its
    // key) and selects the patient. The tab count must then equal `tabs`.
    void showPatient(int tabs)
    {
        LayoutPatient patient{7001, QStringLiteral("欧阳明远")};
        // A long address and a long diagnosis are what could push lines of the information box
        // below the fold.
        patient.address = QStringLiteral("城关镇幸福路一百二十八号三单元");
        patient.diagnosis = kLongDiagnosis;
        ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"), patient));
        for (const QString &key : KeysForTabs(tabs, QStringLiteral("手术记录")))
            writeDocument(record(patient.name, patient.number, key), key);
        selectInHospital(patient.name);
        ASSERT_EQ(window->recordTabs()->TabsGetCount(), tabs);
    }
    // Inserts a sample case into the 模板库 table of the mbk database and writes its record files,
    // then opens the internal-medicine library and selects the case. Each Db call that is asserted
    // returns 1 on success.
    void showSampleCase(int tabs)
    {
        DbConnection connection;
        ASSERT_EQ(DbConnectAccess(connection, mbk(), QString()), 1);
        RecordSet set;
        DbSetConnection(set, connection);
        ASSERT_EQ(DbOpenTable(set, QStringLiteral("模板库")), 1);
        DbAddNew(set);
        DbWriteText(set, QStringLiteral("科别"), QStringLiteral("内科"));
        DbWriteText(set, QStringLiteral("诊断"), kLongDiagnosis);
        DbWriteInt(set, QStringLiteral("住院号"), 9901);
        DbWriteText(set, QStringLiteral("姓名"), QStringLiteral("示例"));
        DbWriteText(set, QStringLiteral("性别"), QStringLiteral("女"));
        DbWriteInt(set, QStringLiteral("年龄"), 52);
        // A fixed admission date keeps the 【入院日期】 line the same length on every run, so its
        // one-line check is stable.
        DbWriteDateTime(set, QStringLiteral("入院日期"), QDateTime(QDate(2024, 1, 2), QTime(9, 0)));
        DbWriteText(set, QStringLiteral("住址"), QStringLiteral("城关镇幸福路一百二十八号三单元"));
        DbWriteText(set, QStringLiteral("主管医生"), QStringLiteral("示教医师"));
        ASSERT_EQ(DbUpdate(set), 1);
        DbClose(connection);
        // Each sample file is named by the case's name, its number 9901 and the record key, under
        // 模板库.
        for (const QString &key : KeysForTabs(tabs, QStringLiteral("手术记录")))
            writeDocument(run.file(QStringLiteral("模板库/示例9901") + key + QStringLiteral(".ewd")), key);
        window->sampleLayout().OnMenuSampleCasesInternalMedicine();
        auto *tree = get<QTreeView>(QStringLiteral("树型框1"));
        const QAbstractItemModel *model = tree->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == kLongDiagnosis) {
                // A diagnosis too long for the list is elided there and read whole as its tooltip.
                EXPECT_EQ(model->index(row, 0).data(Qt::ToolTipRole).toString(), kLongDiagnosis);
                // Selecting the case's row loads its records as tabs; the count is asserted just
                // after the loop.
                tree->setCurrentIndex(model->index(row, 0));
            }
        }
        ASSERT_EQ(window->recordTabs()->TabsGetCount(), tabs);
    }

    /** The controls a user can click, in the client area's coordinates, with a readable name. */
    std::vector<std::pair<QString, QRect>> clickableControls() const
    {
        // Pairs of readable name and rectangle in client coordinates. All rectangles share one
        // frame so any two can be intersected directly.
        std::vector<std::pair<QString, QRect>> controls;
        QWidget *client = window->centralWidget();
        const auto add = [&](QWidget *w, const QString &name) {
            // Hidden, disabled and zero-size widgets are skipped, so an invisible control lying
            // under a visible one is not reported.
            if (w->isVisible() && w->isEnabled() && !w->size().isEmpty())
                controls.emplace_back(name, QRect(w->mapTo(client, QPoint(0, 0)), w->size()));
        };
        // Only direct children of the client are walked. The toolbar is replaced by its buttons,
        // named by tooltip, and a group box by its own direct children. The box itself is never
        // added, so its frame is not compared with what it contains.
        for (QWidget *w : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w == window->toolbar()) {
                for (QToolButton *button : w->findChildren<QToolButton *>())
                    add(button, QStringLiteral("toolbar ") + button->toolTip());
            } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
                for (QWidget *inner : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    add(inner, inner->objectName());
            } else {
                add(w, w->objectName());
            }
        }
        return controls;
    }
};

TEST_P(LayoutGeometryTest, NothingCoversAnotherControlAndNamedTextsShowWhole)
{
    const GeometryCase &c = GetParam();
    MainWindow &w = open();
    // The window is shown before it is resized, so the resize applies to a visible window and its
    // layout runs.
    w.show();
    w.resize(c.size);
    switch (c.layout) {
    case Layout::Patient: ASSERT_NO_FATAL_FAILURE(showPatient(c.tabs)); break;
    case Layout::TemplateEditing: w.templateLayout().OnMenuFormatTemplate(0); break;
    case Layout::SampleCase: ASSERT_NO_FATAL_FAILURE(showSampleCase(c.tabs)); break;
    }
    // Lets pending resize and layout events apply before any geometry is read.
    QCoreApplication::processEvents();
    // Confirms the window really took the requested size; otherwise the checks below would measure
    // some other size.
    ASSERT_EQ(w.size(), c.size);

    const auto controls = clickableControls();
    // Each unordered pair is compared once. QRect::intersects needs a shared pixel, so controls
    // placed edge to edge pass.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i].second.intersects(controls[j].second))
                << S(controls[i].first) << " covers " << S(controls[j].first);

    // Each slot is clicked where it is seen: its centre belongs to its own button, never to a
    // combo or a super button standing over it, and no slot is pushed off into an overflow menu.
    QWidget *client = w.centralWidget();
    for (int slot = 0; slot < Toolbar::kSlotCount; ++slot) {
        // The widget standing for the slot's action in the toolbar; null fails the slot at once.
        QWidget *button = w.toolbar()->widgetForAction(w.toolbar()->slotAction(slot));
        ASSERT_NE(button, nullptr) << slot;
        ASSERT_TRUE(button->isVisible()) << slot;
        const QPoint centre = button->mapTo(client, button->rect().center());
        // childAt returns the deepest widget at the point, which may be a child of the button;
        // isAncestorOf accepts that case.
        QWidget *hit = client->childAt(centre);
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
            << "slot " << slot << " " << S(Toolbar::SlotHint(slot)) << " is under "
            << (hit ? S(hit->objectName()) : std::string("nothing"));
    }

    // Text checks that only mean something on the patient layout.
    if (c.layout == Layout::Patient) {
        // The count label, the doctor combo, the prescription list and the information box.
        auto *count = get<QLabel>(QStringLiteral("透明标签2"));
        const QFontMetrics countMetrics = count->fontMetrics();
        // The widest count text the label is expected to hold must fit both its width and its
        // height.
        EXPECT_LE(countMetrics.horizontalAdvance(QStringLiteral("出院患者100000人")),
                  count->contentsRect().width());
        EXPECT_LE(countMetrics.height(), count->contentsRect().height());
        auto *doctor = get<QComboBox>(QStringLiteral("组合框1"));
        // Four pixels are kept back from the line edit's width; the current doctor name must fit
        // in what remains.
        EXPECT_LT(doctor->fontMetrics().horizontalAdvance(doctor->currentText()),
                  doctor->lineEdit()->width() - 4);
        auto *drugs = get<QComboBox>(QStringLiteral("组合框3"));
        ASSERT_GT(drugs->count(), 0);
        for (int i = 0; i < drugs->count(); ++i)
            EXPECT_LT(drugs->view()->fontMetrics().horizontalAdvance(drugs->itemText(i)),
                      drugs->view()->minimumWidth())
                << S(drugs->itemText(i));
        EXPECT_LT(drugs->fontMetrics().horizontalAdvance(drugs->currentText()),
                  drugs->lineEdit()->width() - 4);
        auto *info = get<QPlainTextEdit>(QStringLiteral("编辑框2"));
        // A vertical scroll maximum of 0 means every line of the box fits without scrolling.
        EXPECT_EQ(info->verticalScrollBar()->maximum(), 0) << "诊断 and 住址 are below the fold";
        for (QTextBlock block = info->document()->begin(); block.isValid(); block = block.next()) {
            // The admission-date line must lay out as a single line, not wrap.
            if (block.text().startsWith(QStringLiteral("【入院日期】")))
                EXPECT_EQ(block.layout()->lineCount(), 1) << S(block.text());
        }
    }
}

// The generator reuses each case's name, so a failure reads like
// Layouts/LayoutGeometryTest.NothingCoversAnotherControlAndNamedTextsShowWhole/Patient7Tabs_800x600.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutGeometryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GeometryCase> &info) {
                             return std::string(info.param.name);
                         });

// Drags the splitter 40 pixels right and re-runs the resize handler. The list, document area,
// record tabs and the two combos must then all line up against the splitter's new x.
TEST_F(LayoutTest, SplitterMovesListDocumentTabsAndCombosTogether)
{
    MainWindow &w = open();
    w.show();
    w.resize(1035, 758);
    LayoutPatient patient{7002, QStringLiteral("周平")};
    ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"), patient));
    writeDocument(record(patient.name, patient.number, QStringLiteral("住院病历")), QStringLiteral("住院病历"));
    selectInHospital(patient.name);
    auto *splitter = get<QWidget>(QStringLiteral("分隔条1"));
    auto *zoom = get<QWidget>(QStringLiteral("组合框2"));
    const int zoomBefore = zoom->x();
    // Moving the widget alone does not re-lay the window; OnMainWindowResized is what repositions
    // everything relative to the splitter.
    splitter->move(splitter->x() + 40, splitter->y());
    w.OnMainWindowResized();
    // S is the splitter's new left edge. The list ends just before it, the document starts 6 px
    // past it and the tabs 8 px past it.
    const int S = splitter->x();
    EXPECT_EQ(get<QWidget>(QStringLiteral("病人列表框"))->geometry().right() + 1, S);
    EXPECT_EQ(w.documentComponent()->x(), S + 6);
    EXPECT_EQ(w.recordTabs()->x(), S + 8);
    // The zoom combo shifts by exactly the splitter's 40 px, and the prescription combo sits
    // directly right of it.
    EXPECT_EQ(zoom->x(), zoomBefore + 40);
    EXPECT_EQ(get<QWidget>(QStringLiteral("组合框3"))->x(), zoom->geometry().right() + 1);
}

// For each listed command, selecting a patient shows the three super buttons. Running the command
// must hide the document area and all three buttons together.
TEST_F(LayoutTest, SuperButtonsLeaveWithTheDocumentArea)
{
    MainWindow &w = open();
    LayoutPatient patient{7003, QStringLiteral("周平")};
    ASSERT_TRUE(AddPatientRow(library(), QStringLiteral("在院病人"), patient));
    // isHidden is used rather than isVisible because this window is never shown. isVisible would
    // be false for every widget, while isHidden reflects only an explicit hide.
    const auto superButtonsHidden = [this] {
        for (const char16_t *name : {u"超级按钮1", u"超级按钮2", u"超级按钮3"})
            if (!get<QWidget>(QString::fromUtf16(name))->isHidden())
                return false;
        return true;
    };
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"在院", [&] { w.patientList().OnShowInHospitalPatients(); }},
        {"doctor chosen", [&] { w.patientList().OnDoctorSelected(); }},
        {"全科", [&] { w.patientList().OnWholeDepartmentToggled(); }},
    };
    for (const auto &[name, command] : commands) {
        // The patient is selected again on each pass, since the previous command hid the document.
        selectInHospital(patient.name);
        // Guards that the buttons are shown before each command, so the hidden check after it
        // measures that command's own effect.
        ASSERT_FALSE(superButtonsHidden()) << name;
        command();
        EXPECT_TRUE(w.documentComponent()->isHidden()) << name;
        EXPECT_TRUE(superButtonsHidden()) << name;
        // Undoes whatever the 全科 command toggled, and puts the doctor filter back to 张医生, so the
        // next pass starts from the same list.
        if (get<QCheckBox>(QStringLiteral("选择框1"))->isChecked())
            get<QCheckBox>(QStringLiteral("选择框1"))->click();
        get<QComboBox>(QStringLiteral("组合框1"))->setEditText(QStringLiteral("张医生"));
    }
}

} // namespace
