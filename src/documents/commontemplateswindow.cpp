/*
 * A modal dialog of 22 check boxes, one per row of the `修改` table. Rows 1 to 14 sit in three
 * columns; rows 15 to 22 sit in pairs, each with a rename button. On creation the dialog connects
 * and loads each row's stored checked state, plus the stored title for rows 15 and up. OK first
 * requires exactly one of boxes 1 and 6. It then writes every found row's state in one transaction
 * and changes the "添加" actions only after the commit. `m_connected` is shared by all three paths,
 * so OK and rename try to connect again after an earlier failure.
 */
#include "commontemplateswindow.h"

#include "prompter.h"
#include "recordtypes.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace corvalen {

namespace {

// This prompt is the title box's first text. Rename reads the box as it is, so a rename made
// before the box is first clicked stores this prompt as the title.
const QString kPrompt = QStringLiteral("请输入要修改的项目标题，然后点击相应“修改”按钮");

// Only the palette's Text role changes: grey while the prompt shows, black once the box is
// cleared.
void SetTextColour(QLineEdit *box, const QColor &colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, colour);
    box->setPalette(palette);
}

// Finds a row by its `名称` column. The same name is also the object name of that row's check box.
Criterion RowCriterion(int row)
{
    return Criterion::equals(QStringLiteral("名称"), ConfigurationRowName(row));
}

} // namespace

CommonTemplatesWindow::CommonTemplatesWindow(ProgramValues &values, std::vector<QAction *> addItems,
                                             std::vector<QAction *> templateItems, QWidget *parent)
    : QDialog(parent), m_values(values), m_addItems(std::move(addItems)),
      m_templateItems(std::move(templateItems))
{
    setObjectName(QStringLiteral("CommonTemplatesWindow"));
    setWindowTitle(QStringLiteral("常用模版添加"));
    setFixedSize(565, 384);
    setModal(true);

    auto *first = new QLabel(QStringLiteral("以下模版若你院用到请打勾。打勾后病历添加栏会显示，否则不显示"), this);
    first->setGeometry(24, 8, 520, 20);
    auto *second = new QLabel(QStringLiteral("注：住院病历 西医与中医格式中必须且只能选择其一。"), this);
    second->setGeometry(24, 28, 520, 20);

    // Rows are 1-based, so both ConfigurationRows() and m_boxes are indexed by row - 1. The caller
    // must pass a row from 1 to 22.
    const auto makeBox = [this](int row, int x, int y) {
        const ConfigurationRow &config = ConfigurationRows()[static_cast<std::size_t>(row - 1)];
        auto *b = new QCheckBox(config.checkBoxCaption.toString(), this);
        b->setObjectName(ConfigurationRowName(row));
        b->setGeometry(x, y, 168, 24);
        m_boxes[static_cast<std::size_t>(row - 1)] = b;
    };
    // Each inner array is one column, listed top to bottom, and 0 marks an empty slot. Each of
    // rows 1 to 14 appears once. Example: columns[1][4] is row 2, placed at x 24+184 = 208 and y
    // 56+28·4 = 168.
    const int columns[3][5] = {{1, 6, 5, 4, 3}, {12, 11, 10, 9, 2}, {13, 14, 8, 7, 0}};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 5; ++r)
            if (columns[c][r])
                makeBox(columns[c][r], 24 + 184 * c, 56 + 28 * r);
    // Rows 15 to 22 go two to a line. Example for row 18: index 3 gives column 1, so y is 204+28 =
    // 232, the button is at x 296 and the box at x 352.
    for (int row = 15; row <= 22; ++row) {
        const int index = row - 15;
        const int column = index % 2;
        const int y = 204 + 28 * (index / 2);
        auto *button = new QPushButton(QStringLiteral("修改"), this);
        button->setObjectName(QStringLiteral("修改") + QString::number(row));
        button->setGeometry(24 + 272 * column, y, 48, 24);
        button->setAutoDefault(false);
        m_renameButtons[static_cast<std::size_t>(index)] = button;
        // Capturing row by value binds each button to its own row.
        connect(button, &QPushButton::clicked, this, [this, row] { OnCommonTemplatesRename(row); });
        makeBox(row, 80 + 272 * column, y);
    }

    m_titleBox = new QLineEdit(kPrompt, this);
    m_titleBox->setObjectName(QStringLiteral("编辑框1"));
    m_titleBox->setGeometry(24, 330, 328, 24);
    SetTextColour(m_titleBox, QColor(192, 192, 192));
    m_titleBox->installEventFilter(this);
    m_ok = new QPushButton(QStringLiteral("确 定"), this);
    m_ok->setObjectName(QStringLiteral("确定按钮"));
    m_ok->setGeometry(372, 328, 80, 28);
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("取 消"), this);
    m_cancel->setObjectName(QStringLiteral("取消按钮"));
    m_cancel->setGeometry(464, 328, 80, 28);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &CommonTemplatesWindow::OnCommonTemplatesOk);
    connect(m_cancel, &QPushButton::clicked, this, &CommonTemplatesWindow::OnCommonTemplatesCancel);

    OnCommonTemplatesWindowCreated();
}

// Any row outside 15 to 22 gets nullptr.
QPushButton *CommonTemplatesWindow::renameButton(int row) const
{
    return row >= 15 && row <= 22 ? m_renameButtons[static_cast<std::size_t>(row - 15)] : nullptr;
}

// The && means DbSetConnection and DbOpenTable run only if the database opened with result 1. The
// comma then makes the table's open result decide. The password is empty when there are no
// settings.
bool CommonTemplatesWindow::Connect()
{
    const QString password = m_values.settings ? m_values.settings->databasePassword : QString();
    m_connected = DbConnectAccess(m_connection,
                                  QDir(m_values.runDirectory).filePath(QStringLiteral("mbk.mdb")), password)
                      == 1
                  && (DbSetConnection(m_recordSet, m_connection),
                      DbOpenTable(m_recordSet, QStringLiteral("修改")) == 1);
    return m_connected;
}

// The row's creationEntry indexes m_addItems. A negative or too-large entry gives nullptr, and
// callers skip it.
QAction *CommonTemplatesWindow::AddItem(int row) const
{
    const int entry = ConfigurationRows()[static_cast<std::size_t>(row - 1)].creationEntry;
    return entry >= 0 && entry < static_cast<int>(m_addItems.size())
               ? m_addItems[static_cast<std::size_t>(entry)]
               : nullptr;
}

QAction *CommonTemplatesWindow::TemplateItem(int row) const
{
    const int entry = ConfigurationRows()[static_cast<std::size_t>(row - 1)].templateEntry;
    return entry >= 0 && entry < static_cast<int>(m_templateItems.size())
               ? m_templateItems[static_cast<std::size_t>(entry)]
               : nullptr;
}

// If the connection fails, every box keeps its built-in caption and stays unchecked.
void CommonTemplatesWindow::OnCommonTemplatesWindowCreated()
{
    if (!Connect())
        return;
    // One forward pass: a row stored out of order is not found and its box keeps its design state.
    for (int row = 1; row <= 22; ++row) {
        if (DbFind(m_recordSet, RowCriterion(row)) != 1)
            continue;
        QCheckBox *b = box(row);
        if (row >= 15) {
            QString title;
            DbReadText(m_recordSet, QStringLiteral("标题"), title);
            // An empty stored title leaves the caption taken from ConfigurationRows().
            if (!title.isEmpty())
                b->setText(title);
        }
        bool selected = false;
        DbReadBool(m_recordSet, QStringLiteral("选中"), selected);
        b->setChecked(selected);
    }
}

void CommonTemplatesWindow::OnCommonTemplatesOk()
{
    Prompter *prompter = m_values.prompter;
    // Nothing is written when boxes 1 and 6 are both checked or both unchecked.
    const bool western = box(1)->isChecked();
    const bool tcm = box(6)->isChecked();
    if (!western && !tcm) {
        prompter->message(this, QStringLiteral("住院病历 西医与中医格式中必须选择其一。"));
        return;
    }
    if (western && tcm) {
        prompter->message(this, QStringLiteral("住院病历 西医与中医格式中只能选择其一。"));
        return;
    }
    const QString notStored = QStringLiteral("选择未能保存，菜单没有改动。");
    if (!m_connected && !Connect()) {
        prompter->message(this, notStored);
        return;
    }

    // Every row's choice is stored together; the menus follow only what was stored.
    std::array<bool, 22> found{};
    bool stored = false;
    {
        // If the transaction is not active, written starts false, the loop never runs and stored
        // stays false. DbMoveFirst makes the forward search start from the first record. The loop
        // stops at the first failed write.
        DbTransaction transaction(m_connection);
        bool written = transaction.isActive();
        DbMoveFirst(m_recordSet);
        for (int row = 1; row <= 22 && written; ++row) {
            if (DbFind(m_recordSet, RowCriterion(row)) != 1)
                continue;
            // A row that is not found keeps false here, so its menu item is left alone below.
            found[static_cast<std::size_t>(row - 1)] = true;
            written = DbWriteBool(m_recordSet, QStringLiteral("选中"), box(row)->isChecked()) == 1;
        }
        // All writes go into a single DbUpdate, and nothing counts as stored until the commit
        // succeeds.
        stored = written && DbUpdate(m_recordSet) == 1 && transaction.commit();
    }
    if (!stored) {
        Connect(); // read the table again as it is stored
        prompter->message(this, notStored);
        return;
    }
    // In row order: rows 1 and 6 both set the admission item, so row 6 (TCM) decides.
    for (int row = 1; row <= 22; ++row) {
        if (!found[static_cast<std::size_t>(row - 1)])
            continue;
        // Rows whose action is missing are skipped.
        if (QAction *item = AddItem(row))
            item->setVisible(box(row)->isChecked());
    }
    prompter->message(this, QStringLiteral("选择成功!"));
}

void CommonTemplatesWindow::OnCommonTemplatesRename(int row)
{
    if (row < 15 || row > 22)
        return;
    const QString title = m_titleBox->text(); // exactly as typed, the grey prompt included
    bool stored = false;
    // DbMoveFirst is needed because DbFind only searches forward. Without a connection, stored
    // stays false and the failure message is shown.
    if (m_connected || Connect()) {
        DbMoveFirst(m_recordSet);
        stored = DbFind(m_recordSet, RowCriterion(row)) == 1
                 && DbWriteText(m_recordSet, QStringLiteral("标题"), title) == 1
                 && DbUpdate(m_recordSet) == 1;
    }
    m_values.prompter->message(this, stored ? QStringLiteral("修改标题为") + title + QStringLiteral("成功")
                                            : QStringLiteral("修改失败"));
    // The captions change for the running program either way.
    box(row)->setText(title);
    if (QAction *item = AddItem(row))
        item->setText(title);
    if (QAction *item = TemplateItem(row))
        item->setText(title);
}

// Runs on every left press, so clicking into the box again erases any text already typed.
void CommonTemplatesWindow::OnCommonTemplatesTitleBoxPressed()
{
    m_titleBox->clear();
    SetTextColour(m_titleBox, QColor(0, 0, 0));
}

void CommonTemplatesWindow::OnCommonTemplatesCancel()
{
    close();
}

// Only m_titleBox has this filter installed. The event is still passed on, so the line edit also
// handles the press.
bool CommonTemplatesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleBox && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        OnCommonTemplatesTitleBoxPressed();
    return QDialog::eventFilter(watched, event);
}

} // namespace corvalen
