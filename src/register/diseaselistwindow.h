#pragma once

#include "database.h"
#include "programvalues.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace corvalen {

/**
 * The disease-name window "维护疾病": the names of table `疾病名称` in stored order, one item each,
 * with a box to add a name exactly as typed and a button to delete the selected one. Names may
 * repeat; one deletion removes the first stored row of that name. A name is stored whole or not at
 * all, and nothing is deleted without a selected item. The connection and record set stay open
 * from the window's creation until it closes.
 */
class DiseaseListWindow : public QDialog {
    Q_OBJECT
public:
    explicit DiseaseListWindow(ProgramValues &values, QWidget *parent = nullptr);

    void OnDiseaseListCreated();
    void OnDiseaseListAdd();
    void OnDiseaseListDelete();
    void OnDiseaseListExit();

private:
    QString LibraryPath() const;
    QString Password() const;
    bool Connect();
    void FillList();

    ProgramValues &m_values;
    DbConnection m_connection; // 数据库连接
    RecordSet m_recordSet;     // 记录集
    QTreeWidget *m_list = nullptr;     // 树型框1
    QLineEdit *m_nameBox = nullptr;    // 编辑框1
    QPushButton *m_add = nullptr;      // 按钮3
    QPushButton *m_delete = nullptr;   // 按钮1
    QPushButton *m_exit = nullptr;     // 按钮2
};

} // namespace corvalen
