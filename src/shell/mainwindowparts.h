#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace corvalen::doc {
class DocumentComponent;
}

namespace corvalen {

class CommonFileDialog;
class DbConnection;
class DocumentSession;
class RecordTabRow;
class StatusBar;
class Toolbar;
struct ProgramValues;

/**
 * The main window's layouts. The frame holds the current one as a value and switches it; no
 * layout is ever told from which controls happen to be hidden.
 */
enum class MainLayout {
    Patient,        // the patient list and the shown patient's records
    FormatTemplate, // a format template in the document area, "保 存" and "退 出"
    SampleCase,     // the sample-case library of one department
};

/**
 * What the frame shares with its layouts: the controls every layout uses (toolbar, status bar,
 * record tabs, document area, the common file dialog), the document session and the menus. All of
 * them belong to the frame and outlive the layouts.
 */
struct MainWindowParts {
    ProgramValues &values;
    QWidget *client = nullptr; // the central widget the controls stand on
    QMenuBar *menuBar = nullptr;
    Toolbar *toolbar = nullptr;
    StatusBar *statusBar = nullptr;
    RecordTabRow *tabs = nullptr;              // 高级选择夹1
    doc::DocumentComponent *document = nullptr; // 办公组件1
    CommonFileDialog *fileDialog = nullptr;    // 通用对话框1
    DocumentSession *session = nullptr;
    /** The frame's current layout. */
    std::function<MainLayout()> layout;
    /** Runs the layout formulas again (a control beside the tab row moved). */
    std::function<void()> relayout;
    /** The current caption of a "添加" item, for the renamable types. */
    std::function<QString(int creationEntry)> addItemCaption;

    /** A menu action by its handler name, or nullptr. */
    QAction *action(const QString &name) const;
    /** A top-level menu by its caption, or nullptr. */
    QMenu *menu(const QString &caption) const;
    /** Tells the failure `connection` met since it connected, in the database layer's words; true when it did. */
    bool tellDatabaseFailure(const DbConnection &connection) const;
    QString databasePassword() const;
    QString libraryPath() const; // 库.mdb
    QString usersPath() const;   // mbk.mdb
    /** Adds or removes the disabled flag of every editing slot of the toolbar. */
    void setEditingSlotsEnabled(bool enabled) const;
};

} // namespace corvalen
