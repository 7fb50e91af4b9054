/*
 * Builds the main window and keeps its layout current. Its central widget holds a toolbar, a
 * record tab row, a document component and a status bar placed at design coordinates, and a menu
 * bar whose named actions all run through a CommandTable. Three layouts (patient record, format
 * template, sample case) share one MainWindowParts and one DocumentSession. The constructor's
 * order matters: controls first, then menus and commands that reach them, then the session-end
 * wiring and the start-up fill. OnMainWindowResized gathers measures from the live controls, asks
 * LayOutMainWindow for rectangles and applies them, guarded against re-entry, while the session's
 * MayLeave gates tab changes and closing.
 */
#include "mainwindow.h"

#include "commandtable.h"
#include "datetext.h"
#include "documentcommands.h"
#include "documentcomponent.h"
#include "documentsession.h"
#include "formattemplatelayout.h"
#include "lunardate.h"
#include "mainwindowgeometry.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "prompter.h"
#include "recordtabs.h"
#include "recordtypeconfiguration.h"
#include "recordtypes.h"
#include "referencemenu.h"
#include "samplecaselayout.h"
#include "sessionendwiring.h"
#include "settings.h"
#include "statusbar.h"
#include "textfit.h"
#include "toolbar.h"
#include "useradminwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QWindow>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

namespace corvalen {

namespace {

/** The splitter bar `分隔条1`: dragging it moves the border between the list and the document. */
class SplitterBar : public QFrame {
public:
    // moved is called after every drag step so the window can lay itself out again; it may be
    // empty and is checked before each call.
    SplitterBar(QWidget *parent, std::function<void()> moved)
        : QFrame(parent), m_moved(std::move(moved))
    {
        setObjectName(QStringLiteral("分隔条1"));
        setFrameShape(QFrame::VLine);
        setFrameShadow(QFrame::Raised);
        setCursor(Qt::SplitHCursor);
    }

    /** The left panel's controls end here: the bar is never dragged over them. */
    void setMinimum(int minimum) { m_minimum = minimum; }

protected:
    // Keeps where inside the bar the press landed, so during a drag that point stays under the
    // cursor instead of the bar's left edge jumping to it.
    void mousePressEvent(QMouseEvent *event) override { m_grab = event->position().toPoint().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !parentWidget())
            return;
        // The cursor's position in the parent minus the grab offset is the new left edge; e.g. a
        // grab at 3 with the cursor at parent x 250 puts the bar at 247.
        const int x = mapToParent(event->position().toPoint()).x() - m_grab;
        // Clamped between m_minimum and 200 pixels short of the parent's right edge; std::max
        // keeps the upper bound at least m_minimum so clamp never gets a low above its high, e.g.
        // width 220 and minimum 60 give max(60, 20) = 60 and the bar stays at 60.
        move(std::clamp(x, m_minimum, std::max(m_minimum, parentWidget()->width() - 200)), y());
        if (m_moved)
            m_moved();
    }

private:
    std::function<void()> m_moved;
    int m_grab = 0;
    // Left limit used until OnMainWindowResized sets the one LayOutMainWindow computes.
    int m_minimum = 60;
};

// Appended directly to the hospital name to form the window title.
const QString kProductName = QStringLiteral("Corvalen");

} // namespace

// ---------------------------------------------------------------------------------------------
// The parts the layouts share

QAction *MainWindowParts::action(const QString &name) const
{
    // Searches by object name anywhere below the menu bar, submenus included; returns null when no
    // action carries that name.
    return menuBar->findChild<QAction *>(name);
}

QMenu *MainWindowParts::menu(const QString &caption) const
{
    // Matches object names among the bar's direct children only, so only top menus, whose object
    // name CreateMenus sets to their caption, are found; submenus such as 排序 are not.
    return menuBar->findChild<QMenu *>(caption, Qt::FindDirectChildrenOnly);
}

// Returns true after showing the connection's failure message over the client's window (only if a
// prompter exists); returns false and shows nothing when there is no message.
bool MainWindowParts::tellDatabaseFailure(const DbConnection &connection) const
{
    const QString message = DbFailureMessage(connection);
    if (message.isEmpty())
        return false;
    if (values.prompter)
        values.prompter->message(client->window(), message);
    return true;
}

QString MainWindowParts::databasePassword() const
{
    // Empty when no settings are loaded.
    return values.settings ? values.settings->databasePassword : QString();
}

QString MainWindowParts::libraryPath() const
{
    return values.path(QStringLiteral("库.mdb"));
}

QString MainWindowParts::usersPath() const
{
    return values.path(QStringLiteral("mbk.mdb"));
}

// Adds or removes the Disabled state on each slot listed in EditingSlots; other toolbar slots keep
// their state.
void MainWindowParts::setEditingSlotsEnabled(bool enabled) const
{
    for (int slot : EditingSlots) {
        if (enabled)
            toolbar->ToolbarRemoveState(slot, Toolbar::Disabled);
        else
            toolbar->ToolbarAddState(slot, Toolbar::Disabled);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame

MainWindow::MainWindow(ProgramValues &values, QWidget *parent)
    : QMainWindow(parent), m_values(values)
{
    setObjectName(QStringLiteral("MainWindow"));
    // Starts at the design size; FitToAvailableScreen shrinks it on first show when the screen's
    // work area is smaller.
    resize(kDesignWindowSize);
    // CreateControls must come first: the menus, the commands and the session-end wiring all use
    // the panels, command table and session it makes.
    CreateControls();
    CreateMenus();
    AddFrameCommands();
    // The wiring gets a callback rather than a file, so it reads the file shown at the moment it
    // asks, after any layout switch.
    m_sessionEnd = new SessionEndWiring(*this, m_values.prompter,
                                        {m_document, [this] { return ShownSessionFile(); }});
    m_session->setSessionEnd(m_sessionEnd);
    // Runs last so the start-up fill finds every control, menu and command in place.
    OnMainWindowCreated();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_central);
    QWidget *c = m_central;

    m_toolbar = new Toolbar(c);
    // Design rectangles only: OnMainWindowResized replaces them at first show and on every resize.
    m_toolbar->setGeometry(0, 0, 994, 28);
    connect(m_toolbar, &Toolbar::buttonClicked, this, &MainWindow::OnToolbarButton);

    m_tabs = new RecordTabRow(c);
    m_tabs->setGeometry(184, 30, 96, 42);
    connect(m_tabs, &RecordTabRow::recordTabChanged, this, &MainWindow::OnRecordTabChosen);
    m_document = new doc::DocumentComponent(m_values.prompter, c);
    m_document->setObjectName(QStringLiteral("办公组件1"));
    m_document->setGeometry(184, 66, 560, 320);

    m_statusBar = new StatusBar(c);
    m_statusBar->setGeometry(0, 683, 900, 20);
    // Parts 5 and 7 get design widths; the even parts carry captions, with the user name in part
    // 1, the clock in part 5 and the lunar date in part 7.
    m_statusBar->setPartWidth(5, 250);
    m_statusBar->setPartWidth(7, 250);
    m_statusBar->setPartText(0, QStringLiteral("当前用户："));
    m_statusBar->setPartText(2, QStringLiteral("主管医生:"));
    m_statusBar->setPartText(4, QStringLiteral("当前时间："));
    m_statusBar->setPartText(6, QStringLiteral("农历日期："));

    m_fileDialog = new CommonFileDialog(this);
    // The session is made before the command table, which takes it, and before the layouts, which
    // reach it through MainWindowParts.
    m_session = new DocumentSession(*m_document, m_values.prompter, this);
    m_commands = new CommandTable(*m_session, this);

    // The layouts reach the shared controls through this one struct; layout and relayout are
    // lambdas over this, so they read m_layout and run the relayout at the moment they are called.
    m_parts = std::make_unique<MainWindowParts>(MainWindowParts{
        .values = m_values,
        .client = c,
        .menuBar = menuBar(),
        .toolbar = m_toolbar,
        .statusBar = m_statusBar,
        .tabs = m_tabs,
        .document = m_document,
        .fileDialog = m_fileDialog,
        .session = m_session,
        .layout = [this] { return m_layout; },
        .relayout = [this] { OnMainWindowResized(); },
        .addItemCaption = [this](int entry) { return addItemCaption(entry); },
    });
    // The template and sample layouts can switch the main layout themselves through this callback.
    const auto switchLayout = [this](MainLayout layout) { setMainLayout(layout); };
    // The record view is made before the list panel, which takes it by reference.
    m_recordView = new PatientRecordView(*m_parts, this);
    m_listPanel = new PatientListPanel(*m_parts, *m_recordView, this);
    m_templateLayout = new FormatTemplateLayout(*m_parts, switchLayout, this);
    m_sampleLayout = new SampleCaseLayout(*m_parts, switchLayout, this);
    // The record view owns the session until setMainLayout hands it to another layout.
    m_session->setOwner(m_recordView);

    m_splitter = new SplitterBar(c, [this] { OnMainWindowResized(); });
    m_splitter->setGeometry(176, 24, 8, 528);

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("时钟1"));
    // One tick per second refreshes the clock part of the status bar.
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::OnMainClockTick);
    m_clock->start();

    // What stands beside the toolbar and the tab row, and the texts that size the left panel's
    // boxes, change outside a resize: the layout follows them.
    PatientRecordView &view = *m_recordView;
    // The event filter relays out when any of these controls is shown, hidden or moved.
    m_besideTabs = {view.zoomCombo(), view.prescriptionCombo(), m_tabs, m_sampleLayout->leaveButton(),
                    m_document, view.loadTemplateButton(), view.saveTemplateButton(), view.deleteButton()};
    for (QWidget *w : m_besideTabs)
        w->installEventFilter(this);
    // Text changes in the info box and the doctor combo change sizes the left panel is measured
    // by, so they relay out too.
    connect(view.infoBox(), &QPlainTextEdit::textChanged, this, &MainWindow::OnMainWindowResized);
    connect(m_listPanel->doctorCombo(), &QComboBox::editTextChanged, this, &MainWindow::OnMainWindowResized);

    // Controls that stand over others at design time stay above them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_listPanel->doctorCombo(), view.zoomCombo(),
                                                       view.prescriptionCombo(), view.loadTemplateButton(),
                                                       view.saveTemplateButton(), view.deleteButton()})
        w->raise();
}

void MainWindow::OnRecordTabChosen(int chosen)
{
    // Asked on the tab the record belongs to, so that 保存 writes it under its own key.
    m_tabs->SetCurrentTabQuietly(m_tabs->previousTab());
    // Leaving refused: the tab row stays on the previous tab and neither view reloads.
    if (!m_session->MayLeave())
        return;
    // Only once leaving is allowed does the chosen tab become current again.
    m_tabs->SetCurrentTabQuietly(chosen);
    // Whichever layout is shown loads the new tab's content itself.
    if (m_layout == MainLayout::SampleCase)
        m_sampleLayout->OnRecordTabChanged();
    else
        m_recordView->OnRecordTabChanged();
}

void MainWindow::setMainLayout(MainLayout layout)
{
    // Only leaving the sample layout closes its connection; staying on it or switching between the
    // other two does not touch it.
    if (m_layout == MainLayout::SampleCase && layout != MainLayout::SampleCase)
        m_sampleLayout->CloseConnection();
    m_layout = layout;
    // No layout inherits the document of another: the one switched to shows its own.
    m_document->hide();
    m_tabs->hide();
    m_recordView->setShown(layout == MainLayout::Patient);
    m_listPanel->setShown(layout == MainLayout::Patient);
    m_templateLayout->setShown(layout == MainLayout::FormatTemplate);
    m_sampleLayout->setShown(layout == MainLayout::SampleCase);
    // Save, save format, the 添加 and 病历 menus and toolbar slots 0 and 1 are usable only in the
    // patient layout.
    SetRecordCommandsEnabled(layout == MainLayout::Patient);
    // The session follows the shown layout, so its savability and leave prompts concern that
    // layout's document.
    switch (layout) {
    case MainLayout::Patient:
        m_session->setOwner(m_recordView);
        break;
    case MainLayout::FormatTemplate:
        m_session->setOwner(m_templateLayout);
        break;
    case MainLayout::SampleCase:
        m_session->setOwner(m_sampleLayout);
        break;
    }
}

void MainWindow::SetRecordCommandsEnabled(bool enabled)
{
    // menuAction and topMenu return null for an unknown name, so these names must match the ones
    // CreateMenus sets.
    menuAction(QStringLiteral("OnMenuSave"))->setEnabled(enabled);
    menuAction(QStringLiteral("OnMenuSaveFormat"))->setEnabled(enabled);
    topMenu(QStringLiteral("添加"))->menuAction()->setEnabled(enabled);
    topMenu(QStringLiteral("病历"))->menuAction()->setEnabled(enabled);
    for (int slot : {0, 1}) {
        if (enabled)
            m_toolbar->ToolbarRemoveState(slot, Toolbar::Disabled);
        else
            m_toolbar->ToolbarAddState(slot, Toolbar::Disabled);
    }
}

SessionFile MainWindow::ShownSessionFile() const
{
    // Only what 保存 (or the template's 保存) could write is kept; a sample case never.
    const RecoveredKind kind =
        m_layout == MainLayout::FormatTemplate ? RecoveredKind::FormatTemplate : RecoveredKind::Record;
    // An unsavable session gives an empty path, so nothing is kept; the kind tells whether a kept
    // path would come back as a record or as a format template.
    return {m_session->isSavable() ? m_session->filePath() : QString(), kind};
}

// Editable only while the document is shown, the discharged-list radio is unchecked and the sample
// layout is not the current one.
bool MainWindow::documentEditable() const
{
    // A sample case on screen is read-only material: no record is made from the sample layout.
    return !m_document->isHidden() && !m_listPanel->dischargedRadio()->isChecked()
           && m_layout != MainLayout::SampleCase;
}

PatientListModel *MainWindow::patientListModel() const
{
    return m_listPanel->model();
}

// ---------------------------------------------------------------------------------------------
// Menus and commands

void MainWindow::CreateMenus()
{
    QMenuBar *bar = menuBar();
    struct Item {
        const char16_t *caption; // nullptr: separator
        const char16_t *name;
    };
    // Each action's object name is its command name, which the last loop of this method connects
    // to the command table.
    const auto addItems = [](QMenu *menu, std::initializer_list<Item> items) {
        for (const Item &item : items) {
            if (!item.caption) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(QString::fromUtf16(item.caption));
            action->setObjectName(QString::fromUtf16(item.name));
        }
    };
    // A submenu also carries its caption as object name.
    const auto addMenu = [&addItems](QMenu *into, const QString &caption, std::initializer_list<Item> items) {
        QMenu *menu = into->addMenu(caption);
        menu->setObjectName(caption);
        addItems(menu, items);
        return menu;
    };
    // A top menu's object name is its caption, which MainWindowParts::menu looks up among the
    // bar's direct children.
    const auto topMenu = [bar](const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(caption);
        return menu;
    };

    QMenu *file = topMenu(QStringLiteral("文件"));
    addItems(file, {{u"打开", u"OnMenuOpen"},
                    {u"打开病历库", u"OnMenuOpenRecordLibrary"},
                    {nullptr, nullptr},
                    {u"保存", u"OnMenuSave"},
                    {u"另存为", u"OnMenuSaveAs"},
                    {u"保存格式", u"OnMenuSaveFormat"},
                    {u"页面设置", u"OnMenuPageSetup"},
                    {nullptr, nullptr},
                    {u"打印设置", u"OnMenuPrintSetup"},
                    {u"打印", u"OnMenuPrint"},
                    {u"打印预览", u"OnMenuPrintPreview"},
                    {u"退出", u"OnMenuExit"}});

    QMenu *record = topMenu(QStringLiteral("病历"));
    addItems(record, {{u"登记", u"OnMenuRegisterPatient"},
                      {u"修改", u"OnMenuEditPatient"},
                      {nullptr, nullptr},
                      {u"待结", u"OnMenuMoveToPending"},
                      {u"出科", u"OnMenuDischargePatient"},
                      {u"返院", u"OnMenuReturnPatient"},
                      {nullptr, nullptr}});
    addMenu(record, QStringLiteral("排序"),
            {{u"入院时间", u"OnMenuSortByInpatientNumber"},
             {u"性别排序", u"OnMenuSortBySex"},
             {u"年龄排序", u"OnMenuSortByAge"},
             {u"诊断排序", u"OnMenuSortByDiagnosis"}});
    addItems(record, {{nullptr, nullptr},
                      {u"删除", u"OnMenuDeletePatient"},
                      {u"水印", u"OnMenuWatermark"},
                      {nullptr, nullptr},
                      {u"查询", u"OnMenuQueryPatients"}});

    // One 添加 action per creation entry, kept in m_addItems in entry order, so an entry index
    // addresses its action in addItemCaption and ApplyRecordTypeConfiguration.
    QMenu *add = topMenu(QStringLiteral("添加"));
    for (const CreationEntry &entry : CreationEntries()) {
        QAction *action = add->addAction(entry.caption.toString());
        action->setObjectName(entry.command.toString());
        m_addItems.push_back(action);
    }

    QMenu *edit = topMenu(QStringLiteral("编辑"));
    addItems(edit, {{u"替换", u"OnMenuReplace"},
                    {nullptr, nullptr},
                    {u"剪切", u"OnMenuCut"},
                    {u"复制", u"OnMenuCopy"},
                    {u"粘贴", u"OnMenuPaste"}});
    QMenu *insert = topMenu(QStringLiteral("插入"));
    addItems(insert, {{u"页眉", u"OnMenuInsertHeader"},
                      {u"页脚", u"OnMenuInsertFooter"},
                      {u"页码", u"OnMenuInsertPageNumber"},
                      {u"日期", u"OnMenuInsertDate"},
                      {u"符号", u"OnMenuInsertSymbol"},
                      {u"图片", u"OnMenuInsertPicture"}});
    QMenu *table = topMenu(QStringLiteral("表格"));
    addItems(table, {{u"插入表", u"OnMenuInsertTable"},
                     {u"划线", u"OnMenuDrawTableLines"},
                     {u"擦线", u"OnMenuEraseTableLines"},
                     {u"合并", u"OnMenuMergeCells"}});
    QMenu *format = topMenu(QStringLiteral("格式"));
    addItems(format, {{u"字体", u"OnMenuFont"}, {u"段落", u"OnMenuParagraph"}, {nullptr, nullptr}});
    addMenu(format, QStringLiteral("段落格式"),
            {{u"左对齐", u"OnMenuAlignLeft"},
             {u"居  中", u"OnMenuAlignCentre"},
             {u"右对齐", u"OnMenuAlignRight"},
             {u"匀  齐", u"OnMenuAlignJustify"},
             {u"全匀齐", u"OnMenuAlignDistribute"}});
    QMenu *tools = topMenu(QStringLiteral("工具"));
    addItems(tools, {{u"节气", u"OnMenuSolarTerms"},
                     {u"农历", u"OnMenuLunarCalendar"},
                     {nullptr, nullptr},
                     {u"画笔", u"OnMenuPen"}});
    QMenu *materials = topMenu(QStringLiteral("资料"));
    addItems(materials, {{u"操作规范", u"OnMenuMaterials"},
                         {u"JOA评分", u"OnMenuJoaScore"},
                         {u"颈椎病分型", u"OnMenuCervicalTypes"},
                         {u"乙肝两对半", u"OnMenuHepatitisB"},
                         {u"中西医疾病对照", u"OnMenuDiseaseComparison"}});
    QMenu *samples = topMenu(QStringLiteral("示例病例"));
    addItems(samples, {{u"内科病历", u"OnMenuSampleCasesInternal"},
                       {u"外科病历", u"OnMenuSampleCasesSurgical"},
                       {u"妇科病历", u"OnMenuSampleCasesGynaecology"},
                       {u"骨科病历", u"OnMenuSampleCasesOrthopaedics"}});

    QMenu *templates = topMenu(QStringLiteral("格式模板"));
    QMenu *submenu = nullptr;
    // Entries naming a submenu are grouped only while consecutive: a new submenu is made whenever
    // the name changes or an entry without one comes between, e.g. A/x, A/y, z, A/w gives two
    // submenus titled A.
    for (const TemplateEntry &entry : TemplateEntries()) {
        QMenu *into = templates;
        if (!entry.submenu.isEmpty()) {
            if (!submenu || submenu->title() != entry.submenu.toString()) {
                submenu = templates->addMenu(entry.submenu.toString());
                submenu->setObjectName(QStringLiteral("格式模板/") + entry.submenu.toString());
            }
            into = submenu;
        } else {
            submenu = nullptr;
        }
        QAction *action = into->addAction(entry.caption.toString());
        action->setObjectName(entry.command.toString());
        // Kept in entry order, so a template entry index addresses its action.
        m_templateItems.push_back(action);
    }

    QMenu *upkeep = topMenu(QStringLiteral("维护"));
    addItems(upkeep, {{u"疾病名称", u"OnMenuDiseaseNames"},
                      {u"医院名称", u"OnMenuHospitalName"},
                      {u"常用模版", u"OnMenuCommonTemplates"},
                      {u"用户密码", u"OnMenuUserPasswords"}});
    QMenu *help = topMenu(QStringLiteral("帮助"));
    addItems(help, {{u"关于", u"OnMenuAbout"}, {u"更新", u"OnMenuUpdateInfo"}});

    // Every item runs the command of its name; the table holds what that is.
    for (QAction *action : bar->findChildren<QAction *>()) {
        const QString name = action->objectName();
        // Actions without an object name, such as separators, are left unconnected; the name is
        // captured by value so each action runs its own command.
        if (!name.isEmpty())
            connect(action, &QAction::triggered, this, [this, name] { m_commands->Run(name); });
    }
}

void MainWindow::AddFrameCommands()
{
    CommandTable &table = *m_commands;
    PatientListPanel *list = m_listPanel;
    PatientRecordView *view = m_recordView;
    SampleCaseLayout *samples = m_sampleLayout;
    constexpr bool replaces = true;
    // 保存 keeps the document; the record library and the list commands ask at their own moment
    // (after the dialog's settings; on the list the record came from).
    table.add(QStringLiteral("OnMenuSave"), [view] { view->OnMenuSave(); });
    table.add(QStringLiteral("OnMenuSaveFormat"), [view] { view->OnMenuSaveFormat(); });
    table.add(QStringLiteral("OnMenuOpenRecordLibrary"), [view] { view->OnMenuOpenRecordLibrary(); });
    table.add(QStringLiteral("OnMenuExit"), [this] { OnMenuExit(); }, replaces);
    table.add(QStringLiteral("OnMenuSortByInpatientNumber"), [list] { list->OnMenuSortByInpatientNumber(); });
    table.add(QStringLiteral("OnMenuSortBySex"), [list] { list->OnMenuSortBySex(); });
    table.add(QStringLiteral("OnMenuSortByAge"), [list] { list->OnMenuSortByAge(); });
    table.add(QStringLiteral("OnMenuSortByDiagnosis"), [list] { list->OnMenuSortByDiagnosis(); });
    table.add(QStringLiteral("ListPatientsByName"), [list] { list->ListPatientsByName(); });
    table.add(QStringLiteral("ListPatientsByDiagnosis"), [list] { list->ListPatientsByDiagnosis(); });
    table.add(QStringLiteral("OnMenuSampleCasesInternal"),
              [samples] { samples->OnMenuSampleCasesInternalMedicine(); }, replaces);
    table.add(QStringLiteral("OnMenuSampleCasesSurgical"), [samples] { samples->OnMenuSampleCasesSurgery(); },
              replaces);
    table.add(QStringLiteral("OnMenuSampleCasesGynaecology"),
              [samples] { samples->OnMenuSampleCasesGynecology(); }, replaces);
    table.add(QStringLiteral("OnMenuSampleCasesOrthopaedics"),
              [samples] { samples->OnMenuSampleCasesOrthopedics(); }, replaces);
    // Each template command carries its entry index, the same order as m_templateItems.
    const auto entries = TemplateEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int entry = static_cast<int>(i);
        table.add(entries[i].command.toString(), [this, entry] { m_templateLayout->OnMenuFormatTemplate(entry); },
                  replaces);
    }
    table.add(QStringLiteral("OnMenuHospitalName"), [this] { OnMenuHospitalName(); });
    // Wraps a free handler taking a parent window and the program values into a command passing
    // this window and m_values.
    const auto window = [this](void (*handler)(QWidget *, ProgramValues &)) {
        return [this, handler] { handler(this, m_values); };
    };
    table.add(QStringLiteral("OnMenuSolarTerms"), window(&OnMenuSolarTerms));
    table.add(QStringLiteral("OnMenuLunarCalendar"), window(&OnMenuLunarCalendar));
    table.add(QStringLiteral("OnMenuMaterials"), window(&OnMenuMaterials));
    table.add(QStringLiteral("OnMenuJoaScore"), window(&OnMenuJoaScore));
    table.add(QStringLiteral("OnMenuCervicalTypes"), window(&OnMenuCervicalTypes));
    table.add(QStringLiteral("OnMenuHepatitisB"), window(&OnMenuHepatitisB));
    table.add(QStringLiteral("OnMenuDiseaseComparison"), window(&OnMenuDiseaseComparison));
    table.add(QStringLiteral("OnMenuAbout"), window(&OnMenuAbout));
    table.add(QStringLiteral("OnMenuUpdateInfo"), window(&OnMenuUpdateInfo));
    table.add(QStringLiteral("OnMenuUserPasswords"), [this] { OnMenuUserPasswords(this, m_values); });

    // These slots run the named commands; OnToolbarButton sends a click through RunSlot.
    table.setToolbarSlot(1, QStringLiteral("OnMenuSave"));
    table.setToolbarSlot(30, QStringLiteral("OnMenuSortByInpatientNumber"));
    table.setToolbarSlot(31, QStringLiteral("ListPatientsByName"));
    table.setToolbarSlot(32, QStringLiteral("ListPatientsByDiagnosis"));
    table.setToolbarSlot(34, QStringLiteral("OnMenuExit"));
}

QAction *MainWindow::menuAction(const QString &objectName) const
{
    return m_parts->action(objectName);
}

QMenu *MainWindow::topMenu(const QString &caption) const
{
    return m_parts->menu(caption);
}

QString MainWindow::addItemCaption(int creationEntry) const
{
    // An index outside the list gives an empty caption instead of reading past m_addItems.
    if (creationEntry < 0 || creationEntry >= static_cast<int>(m_addItems.size()))
        return {};
    return m_addItems[static_cast<std::size_t>(creationEntry)]->text();
}

void MainWindow::OnToolbarButton(int slot)
{
    // Clicks outside 0..kSlotCount-1 or on a separator slot run nothing.
    if (slot < 0 || slot >= Toolbar::kSlotCount || Toolbar::IsSeparator(slot))
        return;
    m_commands->RunSlot(slot);
}

// ---------------------------------------------------------------------------------------------
// Creation, clock and end

void MainWindow::OnMainWindowCreated()
{
    // The login window closes itself once this window exists (its own contract).
    m_statusBar->setPartText(1, m_values.currentUserName);
    // The first 添加 item starts hidden; this needs CreationEntries to yield at least one entry.
    m_addItems[0]->setVisible(false);
    // The visual style is the platform's own.
    setWindowTitle(m_values.hospitalName + kProductName);
    m_recordView->HideDocumentArea();
    FitStatusBarHidePrescriptionBox();
    m_recordView->zoomCombo()->setCurrentIndex(0);
    m_document->DocSetProgramName(QStringLiteral("我的程序"));
    m_document->DocSetPreviewText(QStringLiteral("我的预览文本 Text"));
    // The program name and preview text just set leave the document marked unmodified, so the
    // start state counts as unchanged.
    m_document->DocSetModified(false);
    m_pageLayoutObject = m_document->DocGetPageLayoutObject();
    m_toolsObject = m_document->DocGetToolsObject();
    m_documentObject = m_document->DocGetDocumentObject();
    // The program entry sets the run directory before sign-in; only an unset one is derived here.
    if (m_values.runDirectory.isEmpty())
        m_values.runDirectory = QApplication::applicationDirPath();
    m_document->setDocConverterProfile(QDir(m_values.runDirectory).filePath(QStringLiteral("缓存/转换程序")));
    // The lunar date is set once here; only the clock part changes each second.
    m_statusBar->setPartText(7, LunarDateText(LunarDateFor(QDate::currentDate())));
    // A file that cannot be read must not look like an empty ward or a fresh installation.
    QStringList failures;
    // Messages are collected without duplicates, so readers failing on the same file give one
    // message, and all are shown after the whole start-up fill.
    const auto noteFailure = [&failures](const QString &message) {
        if (!message.isEmpty() && !failures.contains(message))
            failures.append(message);
    };
    noteFailure(m_listPanel->FillDoctorComboBox());
    noteFailure(m_recordView->FillPrescriptionComboBox());
    QComboBox *doctors = m_listPanel->doctorCombo();
    // No item is selected; the edit text shows the signed-in user instead.
    doctors->setCurrentIndex(-1);
    doctors->setEditText(m_values.currentUserName);
    noteFailure(ApplyRecordTypeConfiguration());
    m_listPanel->RememberListControls();
    m_session->Refresh();
    // Fills the clock part at once instead of waiting a second for the first tick.
    OnMainClockTick();
    if (m_values.prompter)
        for (const QString &message : failures)
            m_values.prompter->message(this, message);
}

QString MainWindow::ApplyRecordTypeConfiguration()
{
    // A connection and record set local to this read; after the loop its failure message is
    // returned.
    DbConnection connection;
    RecordSet set;
    const auto rows = ConfigurationRows();
    for (const ConfigurationChoice &choice :
         ReadRecordTypeConfiguration(connection, set, m_parts->usersPath(), m_parts->databasePassword())) {
        // choice.row counts from 1: row 1 is rows[0], so rows must hold every row number the
        // configuration returns.
        const ConfigurationRow &row = rows[static_cast<std::size_t>(choice.row - 1)];
        QAction *addItem = m_addItems[static_cast<std::size_t>(row.creationEntry)];
        // Each configured row shows or hides its 添加 item; a nonempty title on a titled row renames
        // it and, when the row has a template entry, the matching 格式模板 item too, so both menus
        // read alike.
        addItem->setVisible(choice.selected);
        if (row.titled && !choice.title.isEmpty()) {
            addItem->setText(choice.title);
            if (row.templateEntry >= 0)
                m_templateItems[static_cast<std::size_t>(row.templateEntry)]->setText(choice.title);
        }
    }
    // Empty when the read worked; otherwise OnMainWindowCreated shows it with the other start-up
    // failures.
    return DbFailureMessage(connection);
}

void MainWindow::OnMainClockTick()
{
    // A leading space separates the time from the part's edge.
    m_statusBar->setPartText(5, QStringLiteral(" ") + DateTimeText(QDateTime::currentDateTime()));
}

void MainWindow::OnMenuExit()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Leaving refused: the close is ignored and the window stays open.
    if (!m_session->MayLeave()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::FitStatusBarHidePrescriptionBox()
{
    // Stretches the status bar to the window's width, keeping its height.
    m_statusBar->resize(width(), m_statusBar->height());
    m_recordView->prescriptionCombo()->hide();
}

void MainWindow::OnMenuHospitalName()
{
    // The command's own record set: no filter or order of the patient list reaches table 备份.
    DbConnection connection;
    RecordSet set;
    // A return of 1 counts as connected; only then is the set bound and table 备份 opened.
    if (DbConnectAccess(connection, m_parts->libraryPath(), m_parts->databasePassword()) == 1) {
        DbSetConnection(set, connection);
        DbOpenTable(set, QStringLiteral("备份"));
    }
    // Reads the first row's 医院名称 into the program values, so the prompt offers the name now
    // stored.
    DbMoveFirst(set);
    DbReadText(set, QStringLiteral("医院名称"), m_values.hospitalName);
    // An unreadable file offers no name to change, and nothing typed could be stored in it.
    const QString failure = DbFailureMessage(connection);
    if (!failure.isEmpty()) {
        if (m_values.prompter)
            m_values.prompter->message(this, failure);
        return;
    }
    QString answer;
    // No prompter, or an input the user does not confirm, leaves the name as read and stores
    // nothing.
    if (!m_values.prompter
        || !m_values.prompter->input(this, QStringLiteral("欢迎使用"), QStringLiteral("请输入你所在医院名称！"),
                                     m_values.hospitalName, &answer))
        return;
    m_values.hospitalName = answer;
    // With one row, moving to the last row would not leave the record: it is stored explicitly,
    // and success is told only once the file holds it.
    if (DbWriteText(set, QStringLiteral("医院名称"), m_values.hospitalName) == 1 && DbUpdate(set) == 1
        && DbFailed(connection) == 0) {
        DbMoveLast(set);
        // The title changes only after the name is stored.
        m_values.prompter->message(this, QStringLiteral("填写成功"));
        setWindowTitle(m_values.hospitalName + kProductName);
        return;
    }
    const QString cause = DbFailureMessage(connection);
    // The cause, when the connection has one, follows on its own line after a CR LF.
    m_values.prompter->message(this, QStringLiteral("医院名称未能保存。")
                                         + (cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause));
}

// ---------------------------------------------------------------------------------------------
// Layout

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    OnMainWindowResized();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Done once: at the first show the frame and the screen are known; later shows keep the size
    // the user left.
    if (!m_laidOutOnce) {
        m_laidOutOnce = true;
        FitToAvailableScreen();
        OnMainWindowResized();
    }
}

void MainWindow::FitToAvailableScreen()
{
    // On a small screen with a panel the design's 758 pixels would put the status bar below the
    // work area; where the design fits it is kept.
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Frame size is outer minus inner geometry; before the window is mapped it can be empty, so a
    // title bar height is assumed, except on the offscreen platform where no frame is drawn.
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isEmpty() && !QGuiApplication::platformName().startsWith(QLatin1String("offscreen")))
        frame = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    // FitToScreen's answer equal to the current size means the design fits and nothing changes.
    const QSize fitted = FitToScreen(size(), available.size(), frame);
    if (fitted == size())
        return;
    resize(fitted);
    // If the resized window, frame included, no longer fits where it stands, it moves to the work
    // area's top-left.
    const QRect outer(frameGeometry().topLeft(), fitted + frame);
    if (!available.contains(outer))
        move(available.topLeft());
}

void MainWindow::OnMainWindowResized()
{
    // Moving a control below sends events that bring the layout back here; one pass is enough.
    if (m_layingOut || !m_central)
        return;
    // Cleared at the end of this method; no return lies between, so the guard never stays set.
    m_layingOut = true;
    PatientListPanel &list = *m_listPanel;
    PatientRecordView &view = *m_recordView;
    SampleCaseLayout &samples = *m_sampleLayout;

    // LayOutMainWindow computes every rectangle from these measures alone; the second half of this
    // method only applies them.
    MainWindowMeasures m;
    m.width = width();
    m.clientHeight = m_central->height();
    m.statusBarHeight = m_statusBar->height();
    m.toolbarHeight = m_toolbar->height();
    m.splitterX = m_splitter->x();
    m.splitterY = m_splitter->y();
    m.tabCount = m_tabs->TabsGetCount();

    m.wholeDepartmentWidth = list.wholeDepartment()->sizeHint().width();
    QComboBox *doctors = list.doctorCombo();
    // The doctor combo is sized to its current text only, not to every item in its list.
    m.doctorComboWidth = ComboWidthForItems(*doctors, {doctors->currentText()});
    const auto radios = list.radios();
    for (std::size_t i = 0; i < radios.size(); ++i)
        m.radioHints[i] = radios[i]->sizeHint();
    m.listCaptionWidth = list.listCaption()->sizeHint().width();
    QLabel *count = list.countLabel();
    const QFontMetrics metrics = count->fontMetrics();
    // At least 16 pixels, even for a small font.
    m.labelHeight = std::max(16, metrics.height());
    // The count holds a six-digit ward.
    m.countWidth = std::max({80, count->sizeHint().width(),
                             metrics.horizontalAdvance(PatientCountText(PatientState::Discharged, 100000))
                                 + 2 * count->frameWidth() + 2});
    QPlainTextEdit *info = view.infoBox();
    // The lambda reads the info box's font and text when LayOutMainWindow calls it, for the width
    // it tries.
    m.infoBoxHeightFor = [info](int width) {
        // Measured as if a scroll bar stood beside the text, so that none is needed.
        return TextBoxHeightFor(info->font(),
                                info->toPlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                                width - info->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                                info->frameWidth(), int(info->document()->documentMargin()));
    };
    // A date broken over two lines reads as two values: its line is kept whole.
    const QFontMetrics infoMetrics(info->font());
    // Only a line starting with 【入院日期】 sets the unbroken width: its trimmed text width plus
    // frames, margins, the scroll bar and 4 pixels; with several such lines the last wins, and
    // with none the measure keeps its starting value.
    for (const QString &line : info->toPlainText().split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("【入院日期】")))
            m.infoBoxUnbrokenWidth = infoMetrics.horizontalAdvance(line.trimmed()) + 2 * info->frameWidth()
                                     + 2 * int(info->document()->documentMargin())
                                     + info->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    m.treeTop = list.tree()->y();

    m.deleteButtonWidth = ButtonWidthFor(*view.deleteButton());
    m.saveTemplateButtonWidth = ButtonWidthFor(*view.saveTemplateButton());
    m.loadTemplateButtonWidth = ButtonWidthFor(*view.loadTemplateButton());
    QComboBox *zoom = view.zoomCombo();
    QComboBox *drugs = view.prescriptionCombo();
    m.zoomComboWidth = ComboWidthForItems(*zoom, {zoom->currentText()});
    m.prescriptionComboWidth = ComboWidthFor(*drugs, QStringLiteral("常用药物"));
    m.comboHeight = zoom->sizeHint().height();
    m.zoomComboY = zoom->y();
    m.zoomComboShown = !zoom->isHidden();
    m.documentTop = m_document->y();
    m.tabsTop = m_tabs->y();
    QPushButton *leave = samples.leaveButton();
    m.sampleLeaveX = leave->x();
    m.sampleLeaveY = leave->y();
    m.sampleLeaveWidth = leave->width();
    m.sampleLeaveHeight = leave->height();
    m.sampleLeaveShown = !leave->isHidden();
    m.sampleCaseLayout = m_layout == MainLayout::SampleCase;

    m.sampleGroupTop = samples.group()->y();
    m.sampleLabel7Top = samples.countLabel()->y();
    m.sampleLabel7Height = samples.countLabel()->height();
    QLabel *caseLabel = samples.caseLabel();
    // The case label is measured with no frame or margin, unlike the info box.
    m.sampleLabelHeightFor = [caseLabel](int width) {
        return TextBoxHeightFor(caseLabel->font(),
                                caseLabel->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), width,
                                0, 0);
    };
    m.sampleTreeTop = samples.tree()->y();
    m.templateCaptionTop = m_templateLayout->caption()->y();

    const MainWindowRects r = LayOutMainWindow(m);
    // m_splitter is made as a SplitterBar in CreateControls, which this cast relies on; the new
    // minimum bounds later drags.
    static_cast<SplitterBar *>(m_splitter)->setMinimum(r.splitterMinimum);
    m_splitter->setGeometry(r.splitter);
    list.wholeDepartment()->setGeometry(r.wholeDepartment);
    doctors->setGeometry(r.doctorCombo);
    // Each combo's drop-down list is refitted after its new geometry.
    FitComboListToItems(*doctors);
    for (std::size_t i = 0; i < radios.size(); ++i)
        radios[i]->setGeometry(r.radios[i]);
    list.listCaption()->setGeometry(r.listCaption);
    count->setGeometry(r.countLabel);
    info->setGeometry(r.infoBox);
    list.tree()->setGeometry(r.patientTree);
    m_document->setGeometry(r.document);
    m_statusBar->setGeometry(r.statusBar);
    const QFontMetrics statusMetrics = m_statusBar->fontMetrics();
    // Passes the bar's width, the room beyond 750 pixels of window width (0 when narrower), the
    // clock text's width plus 6, and a callback giving each part's text width plus 6; e.g. a
    // 1000-pixel window passes 250 as room.
    const std::array<int, 8> parts = StatusBarPartWidths(
        r.statusBar.width(), std::max(m.width - 750, 0),
        statusMetrics.horizontalAdvance(QStringLiteral(" 0000-00-00 00:00:00")) + 6,
        [this, &statusMetrics](int part) {
            return statusMetrics.horizontalAdvance(m_statusBar->partText(part)) + 6;
        });
    for (int part = 0; part < StatusBar::kPartCount; ++part)
        m_statusBar->setPartWidth(part, parts[std::size_t(part)]);
    m_toolbar->setGeometry(r.toolbar);
    view.deleteButton()->setGeometry(r.deleteButton);
    view.saveTemplateButton()->setGeometry(r.saveTemplateButton);
    view.loadTemplateButton()->setGeometry(r.loadTemplateButton);
    zoom->setGeometry(r.zoomCombo);
    drugs->setGeometry(r.prescriptionCombo);
    FitComboListToItems(*zoom);
    FitComboListToItems(*drugs);
    // Toolbar slots are fitted into the space the layout leaves at the right.
    m_toolbar->FitSlotsInto(r.toolbarSlotsRight);
    leave->setGeometry(r.sampleLeave);
    m_tabs->setGeometry(r.tabs);
    samples.group()->setGeometry(r.sampleGroup);
    samples.countLabel()->setGeometry(r.sampleLabel7);
    caseLabel->setGeometry(r.sampleLabel9);
    samples.tree()->setGeometry(r.sampleTree);
    QLabel *caption = m_templateLayout->caption();
    // Only the caption's height changes; its width stays.
    caption->resize(caption->width(), r.templateCaptionHeight);
    m_layingOut = false;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // A dialog of fixed size has nothing to maximise: its frame offers no such button. Set on
        // the native window, which exists by now and is not yet mapped.
        auto *dialog = qobject_cast<QDialog *>(watched);
        // Fixed size means minimum equals maximum; only top-level dialogs that already have a
        // native window are changed.
        if (dialog && dialog->isWindow() && dialog->minimumSize() == dialog->maximumSize()
            && dialog->windowHandle()) {
            const Qt::WindowFlags flags = dialog->windowHandle()->flags();
            // Minimise and maximise are dropped while title and close stay; CustomizeWindowHint
            // makes these flags replace the platform's default buttons.
            dialog->windowHandle()->setFlags(
                (flags & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint))
                | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        }
    }
    // Showing, hiding or moving a control of the document bar changes what stands beside the
    // toolbar and the tab row: the layout follows at once.
    if (std::find(m_besideTabs.begin(), m_besideTabs.end(), watched) != m_besideTabs.end()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
            // Before the first show the window is hidden and not laid out, so these events are
            // ignored then.
            if (m_laidOutOnce || !isHidden())
                OnMainWindowResized();
            break;
        default:
            break;
        }
    }
    // Events pass on with whatever the base filter answers.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::childEvent(QChildEvent *event)
{
    QMainWindow::childEvent(event);
    // The dialogs the commands open are the window's children: their frames are seen to here. (A
    // child is added while its QWidget part is made: whether it is a dialog is asked when it shows.)
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

} // namespace corvalen
