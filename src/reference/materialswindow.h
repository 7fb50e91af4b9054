#pragma once

#include "database.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace corvalen {

struct ProgramValues;

/**
 * The materials browser over `操作规范.mdb` (empty password, only read). The tree `树型框1` holds the
 * eight speciality groups; a group loads its topics from its table on its first selection while it
 * has none and opens to show them on every selection, and a topic shows its `内容` in `编辑框2`. The connection is made at creation and closes
 * with the window. Failures show nothing: a missing file or table just gives no topics.
 */
class MaterialsWindow final : public QDialog {
public:
    MaterialsWindow(QWidget *parent, ProgramValues &values);

    static QStringList groupTables();
    static constexpr int kSmallestFont = 8;
    static constexpr int kLargestFont = 48;

    QTreeWidget *tree() const { return m_tree; }
    QPlainTextEdit *contentBox() const { return m_content; }
    QString titleText() const;
    QString statusText(int part) const;
    /** The content box's font size in points. */
    int contentFontSize() const;

    void OnMaterialsCreated();
    void OnMaterialsTreeItemSelected();
    void OnMaterialsFontLarger();
    void OnMaterialsFontSmaller();
    void OnMaterialsExit();

private:
    void setContentFontSize(int points);

    ProgramValues &m_values;
    DbConnection m_connection;   // 数据库连接
    RecordSet m_records;         // 记录集
    QTreeWidget *m_tree = nullptr;
    QLabel *m_title = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QList<QLabel *> m_statusParts;
};

} // namespace corvalen
