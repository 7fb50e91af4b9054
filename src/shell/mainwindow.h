#pragma once

#include "mainwindowparts.h"
#include "programvalues.h"

#include <QMainWindow>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QFrame;
class QMenu;
class QTimer;

namespace corvalen::doc {
class DocumentComponent;
class PageLayoutObject;
class DocumentObject;
class ToolsObject;
} // namespace corvalen::doc

namespace corvalen {

class CommandTable;
class CommonFileDialog;
class DocumentSession;
class FormatTemplateLayout;
class PatientListModel;
class PatientListPanel;
class PatientRecordView;
class RecordTabRow;
class SampleCaseLayout;
class SessionEndWiring;
struct SessionFile;
class StatusBar;
class Toolbar;

/**
 * The program's working window, opened modally after a successful sign-in; the program ends when
 * it closes. It is a frame: menus, toolbar, status bar, clock, the record tabs and the document
 * area, and one object per layout — the patient list panel, the patient record view, the
 * format-template layout and the sample-case layout — each owning its controls and its state. The
 * current layout is a value the frame switches. Controls stand where the ward's form put them,
 * each named by its form name (the Qt objectName), placed by LayOutMainWindow. Menu actions are
 * named by their handlers and run the command of that name in the command table, as the toolbar's
 * slots do; the one document session decides whether the shown document may be left.
 */
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ProgramValues &values, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Frame
    void OnMainWindowCreated();
    void OnMainWindowResized();
    void OnMainClockTick();
    void OnMenuExit();
    void OnMenuHospitalName();
    void FitStatusBarHidePrescriptionBox();
    void OnToolbarButton(int slot);

    MainLayout mainLayout() const { return m_layout; }
    /** Switches the window to `layout`: each layout's controls shown or hidden, no document shown. */
    void setMainLayout(MainLayout layout);
    bool templateEditMode() const { return m_layout == MainLayout::FormatTemplate; }
    bool sampleCaseMode() const { return m_layout == MainLayout::SampleCase; }
    /** The editable guard: document area shown, the discharged list not shown, no sample case. */
    bool documentEditable() const;

    PatientListPanel &patientList() const { return *m_listPanel; }
    PatientRecordView &recordView() const { return *m_recordView; }
    FormatTemplateLayout &templateLayout() const { return *m_templateLayout; }
    SampleCaseLayout &sampleLayout() const { return *m_sampleLayout; }
    DocumentSession &session() const { return *m_session; }
    CommandTable &commands() const { return *m_commands; }

    /** A menu action by its objectName (handler name), or nullptr. */
    QAction *menuAction(const QString &objectName) const;
    /** A top-level menu by its caption, or nullptr. */
    QMenu *topMenu(const QString &caption) const;
    /** The current caption of a "添加" item (index into CreationEntries()). */
    QString addItemCaption(int creationEntry) const;
    /** The common file dialog `通用对话框1`, shared with the document commands. */
    CommonFileDialog *commonFileDialog() const { return m_fileDialog; }

    Toolbar *toolbar() const { return m_toolbar; }
    StatusBar *statusBarPanel() const { return m_statusBar; }
    doc::DocumentComponent *documentComponent() const { return m_document; }
    RecordTabRow *recordTabs() const { return m_tabs; }
    PatientListModel *patientListModel() const;
    doc::PageLayoutObject *pageLayoutObject() const { return m_pageLayoutObject; }
    doc::DocumentObject *documentObject() const { return m_documentObject; }
    doc::ToolsObject *toolsObject() const { return m_toolsObject; }
    ProgramValues &values() const { return m_values; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void CreateControls();
    void CreateMenus();
    void AddFrameCommands();
    /** Applies table `修改` to the menus; the failure message of the read, empty when it read. */
    QString ApplyRecordTypeConfiguration();
    void OnRecordTabChosen(int chosen);
    void SetRecordCommandsEnabled(bool enabled);
    /** The file the shown document belongs to, for the session end; empty when it may not be saved. */
    SessionFile ShownSessionFile() const;
    /** At the first show, once the desktop's frame is known: the window fits the screen's work area. */
    void FitToAvailableScreen();

    ProgramValues &m_values;
    MainLayout m_layout = MainLayout::Patient;

    QWidget *m_central = nullptr;
    Toolbar *m_toolbar = nullptr;
    QFrame *m_splitter = nullptr;             // 分隔条1
    RecordTabRow *m_tabs = nullptr;           // 高级选择夹1
    doc::DocumentComponent *m_document = nullptr;  // 办公组件1
    StatusBar *m_statusBar = nullptr;         // 状态条1
    QTimer *m_clock = nullptr;                // 时钟1
    CommonFileDialog *m_fileDialog = nullptr; // 通用对话框1
    DocumentSession *m_session = nullptr;
    CommandTable *m_commands = nullptr;
    SessionEndWiring *m_sessionEnd = nullptr;
    std::unique_ptr<MainWindowParts> m_parts;
    PatientRecordView *m_recordView = nullptr;
    PatientListPanel *m_listPanel = nullptr;
    FormatTemplateLayout *m_templateLayout = nullptr;
    SampleCaseLayout *m_sampleLayout = nullptr;

    doc::PageLayoutObject *m_pageLayoutObject = nullptr;
    doc::DocumentObject *m_documentObject = nullptr;
    doc::ToolsObject *m_toolsObject = nullptr;

    std::vector<QWidget *> m_besideTabs;     // their showing, hiding and moves run the layout
    std::vector<QAction *> m_addItems;       // by CreationEntries() index
    std::vector<QAction *> m_templateItems;  // by TemplateEntries() index
    bool m_laidOutOnce = false;
    bool m_layingOut = false;
};

} // namespace corvalen
