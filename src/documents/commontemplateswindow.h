#pragma once

#include "database.h"
#include "programvalues.h"

#include <QDialog>

#include <array>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace corvalen {

/**
 * The common-templates window "常用模版添加": which record types the "添加" menu offers, which
 * admission format the ward writes (rows 1 and 6 of `修改`, exactly one of them) and the titles of
 * the three score sheets and five spare types. OK stores all 22 choices in one transaction and only
 * then shows or hides the running "添加" items; a rename stores a row's `标题` and renames its box
 * and its "添加" and "格式模板" items for the running program. A choice or title that cannot be
 * stored is told as such, never as a success. The window holds its connection and record set on
 * `修改` from its creation until it closes.
 */
class CommonTemplatesWindow : public QDialog {
    Q_OBJECT
public:
    /**
     * `addItems` are the "添加" actions by CreationEntries() index, `templateItems` the "格式模板"
     * actions by TemplateEntries() index; a missing one (nullptr) is skipped.
     */
    CommonTemplatesWindow(ProgramValues &values, std::vector<QAction *> addItems,
                          std::vector<QAction *> templateItems, QWidget *parent = nullptr);

    void OnCommonTemplatesWindowCreated();
    void OnCommonTemplatesOk();
    /** The rename button beside the box of row 15 to 22. */
    void OnCommonTemplatesRename(int row);
    void OnCommonTemplatesTitleBoxPressed();
    void OnCommonTemplatesCancel();

    QCheckBox *box(int row) const { return m_boxes[static_cast<std::size_t>(row - 1)]; }
    QPushButton *renameButton(int row) const;
    QLineEdit *titleBox() const { return m_titleBox; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Connect();
    QAction *AddItem(int row) const;
    QAction *TemplateItem(int row) const;

    ProgramValues &m_values;
    std::vector<QAction *> m_addItems;
    std::vector<QAction *> m_templateItems;
    DbConnection m_connection; // 数据库连接
    RecordSet m_recordSet;     // 记录集
    bool m_connected = false;
    std::array<QCheckBox *, 22> m_boxes{};
    std::array<QPushButton *, 8> m_renameButtons{};
    QLineEdit *m_titleBox = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace corvalen
