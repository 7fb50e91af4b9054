#pragma once

#include "database.h"
#include "patientlist.h"
#include "programvalues.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QModelIndex;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTimer;
class QTreeView;

namespace corvalen::doc {
class DocumentComponent;
class PageLayoutObject;
class DocumentObject;
class ToolsObject;
} // namespace corvalen::doc

namespace corvalen {

class CommonFileDialog;
class RecordTabRow;
class SessionEndWiring;
struct SessionFile;
class StatusBar;
class Toolbar;

/**
 * The program's working window, opened modally after a successful sign-in; the program ends when
 * it closes. Controls stand where the ward's form put them, each named by its form name (the Qt
 * objectName), on a central widget laid out by OnMainWindowResized. Menu actions are named by their
 * handlers (OnMenuSave, OnMenuAddFirstProgressNote, …); top-level menus by their captions.
 *
 * The window owns one connection `数据库连接` and one record set `记录集`, which its handlers share
 * and connect anew as a rule. Handlers are public because other parts of the program refresh the
 * list through them after they change the patient tables.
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

    // Patient list
    void OnShowInHospitalPatients();
    void OnShowPendingPatients();
    void OnShowDischargedPatients();
    void OnMenuSortByInpatientNumber();
    void OnMenuSortBySex();
    void OnMenuSortByAge();
    void OnMenuSortByDiagnosis();
    void ListPatientsByName();
    void ListPatientsByDiagnosis();
    void FillDoctorComboBox();
    void FillPrescriptionComboBox();
    void OnDoctorSelected();
    void OnWholeDepartmentToggled();

    // Patient selection
    void OnPatientSelected();
    void EditingRights();

    // Record tabs and files
    void OnRecordTabChanged();
    /** True when the shown record was written. */
    bool OnMenuSave();
    void OnDeleteRecordDocument();
    void OnMenuSaveFormat();
    /** The user may change the shown patient's records (editing rights of the signed-in user). */
    bool mayChangeRecord() const;
    /** The editable guard: document area shown and the discharged list not shown. */
    bool documentEditable() const;
    bool sampleCaseMode() const;
    /**
     * Asked before the shown record is replaced or hidden or the program ends: false when the
     * doctor keeps it (取消) or its save failed. Inside LeaveShownRecordFor it is already answered.
     */
    bool MayLeaveShownRecord();
    /** Runs `command` when the shown record may be left; the command's own steps ask no more. */
    bool LeaveShownRecordFor(const std::function<void()> &command);

    // Format-template editing
    /** The template-edit layout: patient panel, tabs and record commands hidden; "保 存", "退 出". */
    void EnterFormatTemplateMode();
    /** Every "格式模板" item (index into TemplateEntries(); the action is named by its handler). */
    void OnMenuFormatTemplate(int templateEntry);
    void OnSaveFormatTemplate();
    void OnLeaveFormatTemplateMode();
    bool templateEditMode() const;

    // Record library and user templates
    void OnMenuOpenRecordLibrary();
    void OnLoadTemplateButton();
    /** Loads DiagnosisInputWindow modally; its "确  定" runs SaveUserTemplate. */
    void OnSaveAsTemplateButton();
    /**
     * Writes the shown document to `病历模板` under the diagnosis; false, with a message and no file,
     * when the name is refused or the write fails.
     */
    bool SaveUserTemplate(const QString &diagnosis);
    /** The common file dialog `通用对话框1`, shared with the document commands. */
    CommonFileDialog *commonFileDialog() const { return m_fileDialog; }

    // Sample-case library
    void OnMenuSampleCasesInternalMedicine();
    void OnMenuSampleCasesSurgery();
    void OnMenuSampleCasesGynecology();
    void OnMenuSampleCasesOrthopedics();
    void OnAllTemplatesRadioClicked();
    void OnCurrentTemplatesRadioClicked();
    void EnterSampleCaseMode();
    void FillSampleCaseTree();
    void OnSampleCaseTreeItemSelected();
    void OnLeaveTemplateLibraryMode();
    /** The department of the last "示例病例" item chosen; empty until the first. */
    QString sampleCaseDepartment() const { return m_sampleCaseDepartment; }

    // Toolbar
    void OnToolbarButton(int slot);
    /** What a toolbar slot runs; later commands register here. An empty command does nothing. */
    void setToolbarCommand(int slot, std::function<void()> command);

    /** A menu action by its objectName (handler name), or nullptr. */
    QAction *menuAction(const QString &objectName) const;
    /** A top-level menu by its caption, or nullptr. */
    QMenu *topMenu(const QString &caption) const;
    /** The current caption of a "添加" item (index into CreationEntries()). */
    QString addItemCaption(int creationEntry) const;

    Toolbar *toolbar() const { return m_toolbar; }
    StatusBar *statusBarPanel() const { return m_statusBar; }
    doc::DocumentComponent *documentComponent() const { return m_document; }
    RecordTabRow *recordTabs() const { return m_tabs; }
    PatientListModel *patientListModel() const { return m_listModel; }
    doc::PageLayoutObject *pageLayoutObject() const { return m_pageLayoutObject; }
    doc::DocumentObject *documentObject() const { return m_documentObject; }
    doc::ToolsObject *toolsObject() const { return m_toolsObject; }
    ProgramValues &values() const { return m_values; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void CreateMenus();
    void ApplyRecordTypeConfiguration();
    void ShowPatients(PatientState state);
    void SortPatients(const QString &order);
    void ListPatients(ListText text);
    /** Tells the user when the window's connection failed since it connected; true when it did. */
    bool TellDatabaseFailure();
    /** The state of the checked radio, if any; the radios are tested in and 出院, 待结 order. */
    std::optional<PatientState> CheckedState() const;
    bool OpenCheckedStateTable(const QString &order);
    void UncheckStateRadios();
    /** The shown record may be left for a list command; else the list controls are put back. */
    bool MayLeaveForList();
    /** After 取消 the list shows the row of the shown record again. */
    void RestoreTreeRow(QTreeView *tree, const QModelIndex &previous);
    void RememberListControls();
    void SetListControls(std::optional<PatientState> state, bool wholeDepartment, const QString &doctor);
    /** 文件 › 保存 would write the shown document as the current tab's record. */
    bool ShownRecordSavable() const;
    /** Where 文件 › 保存 writes the shown record; empty when its name cannot name a file. */
    QString ShownRecordFile() const;
    /** The file the shown document belongs to, for the session end; empty when it may not be saved. */
    SessionFile ShownSessionFile() const;
    /** A message and true when no document is shown for a user-template command. */
    bool RefuseWithoutDocument(const QString &message);
    void HideDocumentArea();
    /** 调用模板, 保存为模板 and 删除 act on the shown document: they leave with it. */
    void HideSuperButtons();
    // Parts of OnMainWindowResized.
    void LayOutPatientPanel(int S, int H);
    void LayOutDocumentBar(int W, int S);
    void LayOutSamplePanel(int S, int CH);
    void FitStatusBarParts(int barWidth, int clockWidth);
    void SetEditingSlotsEnabled(bool enabled);
    void ShowZoomText();
    void OnSampleCaseDepartment(const QString &department);
    /** The sample layout listing the cases the criterion lets through, and its count label. */
    void ListSampleCases(const QString &criterion, const QString &department);
    void SetRecordCommandsEnabled(bool enabled);
    /** RereadInHospitalPatient for the patient whose record is shown; nothing in the sample layout. */
    void RereadShownPatient();
    /** The record key of the current tab, by which the patient header is chosen. */
    QString ShownRecordKey() const;
    QString DatabasePassword() const;
    QString LibraryPath() const;   // 库.mdb
    QString UsersPath() const;     // mbk.mdb

    ProgramValues &m_values;
    DbConnection m_connection; // 数据库连接
    RecordSet m_recordSet;     // 记录集

    QWidget *m_central = nullptr;
    Toolbar *m_toolbar = nullptr;
    QCheckBox *m_wholeDepartment = nullptr;   // 选择框1
    QComboBox *m_doctorCombo = nullptr;       // 组合框1
    QRadioButton *m_inHospitalRadio = nullptr;  // 单选框1
    QRadioButton *m_dischargedRadio = nullptr;  // 单选框2
    QRadioButton *m_pendingRadio = nullptr;     // 单选框3
    QLabel *m_listCaption = nullptr;          // 透明标签1
    QLabel *m_countLabel = nullptr;           // 透明标签2
    QLineEdit *m_nameBox = nullptr;           // 编辑框1
    QTreeView *m_patientTree = nullptr;       // 病人列表框
    QListView *m_numberList = nullptr;        // 列表框
    QPlainTextEdit *m_infoBox = nullptr;      // 编辑框2
    QFrame *m_splitter = nullptr;             // 分隔条1
    RecordTabRow *m_tabs = nullptr;           // 高级选择夹1
    doc::DocumentComponent *m_document = nullptr;  // 办公组件1
    QComboBox *m_zoomCombo = nullptr;         // 组合框2
    QComboBox *m_prescriptionCombo = nullptr; // 组合框3
    QPushButton *m_loadTemplateButton = nullptr;  // 超级按钮3
    QPushButton *m_saveTemplateButton = nullptr;  // 超级按钮2
    QPushButton *m_deleteButton = nullptr;        // 超级按钮1
    QLabel *m_templateTitle = nullptr;        // 透明标签4
    QLabel *m_templateStem = nullptr;         // 透明标签3
    QPushButton *m_templateSave = nullptr;    // 按钮1
    QPushButton *m_templateLeave = nullptr;   // 按钮2
    QLabel *m_templatePicture = nullptr;      // 图片框1
    QLabel *m_templateCaption = nullptr;      // 透明标签5
    QGroupBox *m_sampleGroup = nullptr;       // 分组框1
    QRadioButton *m_allTemplatesRadio = nullptr;     // 单选框4
    QRadioButton *m_currentTemplateRadio = nullptr;  // 单选框5
    QLabel *m_sampleLabel7 = nullptr;         // 透明标签7
    QTreeView *m_sampleTree = nullptr;        // 树型框1
    QListWidget *m_sampleList = nullptr;      // 列表框1
    QLabel *m_sampleLabel9 = nullptr;         // 透明标签9
    QPushButton *m_sampleLeave = nullptr;     // 按钮4
    StatusBar *m_statusBar = nullptr;         // 状态条1
    QLabel *m_lunarDateBox = nullptr;         // 农历日期框1
    QTimer *m_clock = nullptr;                // 时钟1
    PatientListModel *m_listModel = nullptr;
    QStandardItemModel *m_sampleModel = nullptr;  // items of 树型框1
    CommonFileDialog *m_fileDialog = nullptr;     // 通用对话框1
    SessionEndWiring *m_sessionEnd = nullptr;     // recovery copies at the end of a session
    QString m_sampleCaseDepartment;               // sampleCaseDepartment
    bool m_sampleConnected = false;               // the sample layout's connection to mbk.mdb

    doc::PageLayoutObject *m_pageLayoutObject = nullptr;
    doc::DocumentObject *m_documentObject = nullptr;
    doc::ToolsObject *m_toolsObject = nullptr;

    std::vector<QAction *> m_addItems;       // by CreationEntries() index
    std::vector<QAction *> m_templateItems;  // by TemplateEntries() index
    std::array<std::function<void()>, 35> m_toolbarCommands;
    bool m_laidOutOnce = false;
    bool m_layingOut = false;
    bool m_filling = false;
    int m_leaveGranted = 0;  // > 0 while a command that may leave the shown record runs
    // What the shown list was made with, put back when a list command is cancelled.
    std::optional<PatientState> m_listedState;
    bool m_listedWholeDepartment = false;
    QString m_listedDoctor;
};

} // namespace corvalen
