#pragma once

#include "database.h"
#include "documentsession.h"
#include "mainwindowparts.h"

#include <QObject>
#include <QString>

#include <vector>

class QGroupBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTreeView;

namespace corvalen {

/**
 * The sample-case layout: the group box `分组框1` with the department's cases in `树型框1`, the
 * radios "全部模板" / "当前模板", the count and the picked case's text, and "退 出" (`按钮4`) beside
 * the tabs. It holds its own connection to `mbk.mdb` (made on each department item, radio and pick,
 * closed by its exit), the department of the last item and the inpatient numbers of the listed
 * cases. Its documents are the library's teaching material: nothing saves them, so they take no
 * typing.
 */
class SampleCaseLayout : public QObject, public DocumentOwner {
    Q_OBJECT
public:
    SampleCaseLayout(const MainWindowParts &parts, std::function<void(MainLayout)> switchLayout,
                     QObject *parent = nullptr);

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
    void OnRecordTabChanged();
    /** The department of the last "示例病例" item chosen; empty until the first. */
    QString sampleCaseDepartment() const { return m_department; }

    /** Shows or hides the layout's own controls as the frame's layout asks. */
    void setShown(bool shown);
    /** Closes the layout's connection; the frame calls it when another layout takes the window. */
    void CloseConnection();

    QGroupBox *group() const { return m_group; }
    QPushButton *leaveButton() const { return m_leave; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *caseLabel() const { return m_caseLabel; }
    QTreeView *tree() const { return m_tree; }

    // DocumentOwner
    bool MaySaveShownDocument() const override { return false; }
    bool SaveShownDocument() override { return false; }
    QString ShownDocumentFile() const override;

private:
    void OnSampleCaseDepartment(const QString &department);
    /** The sample layout listing the cases the criterion lets through, and its count label. */
    void ListSampleCases(const QString &criterion, const QString &department);
    /** Connects to mbk.mdb anew; the record set is closed when the file cannot be opened. */
    bool Connect();
    /** Tells the user when the layout's connection failed since it connected; true when it did. */
    bool TellDatabaseFailure();
    void RestoreRow(const QModelIndex &previous);

    MainWindowParts m_parts;
    ProgramValues &m_values;
    std::function<void(MainLayout)> m_switchLayout;
    DbConnection m_connection;
    RecordSet m_recordSet;
    bool m_connected = false;
    QString m_department;              // sampleCaseDepartment
    std::vector<int> m_caseNumbers;    // 住院号 of the listed cases, row by row
    bool m_filling = false;

    QGroupBox *m_group = nullptr;              // 分组框1
    QRadioButton *m_allRadio = nullptr;        // 单选框4
    QRadioButton *m_currentRadio = nullptr;    // 单选框5
    QLabel *m_countLabel = nullptr;            // 透明标签7
    QTreeView *m_tree = nullptr;               // 树型框1
    QLabel *m_caseLabel = nullptr;             // 透明标签9
    QPushButton *m_leave = nullptr;            // 按钮4
    QStandardItemModel *m_model = nullptr;
};

} // namespace corvalen
