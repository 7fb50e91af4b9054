/*
 * Runs the disease-name dialog over table 疾病名称 of 库.mdb. The constructor lays out fixed-position
 * widgets and calls OnDiseaseListCreated, which opens the table and fills the list. Each later
 * action goes through Connect, which opens the connection and the table again on the window's own
 * connection and record set. It then goes through FillList, which clears the list and reads the
 * whole column anew, so the list is read from the table again once a change has been tried.
 */
#include "diseaselistwindow.h"

#include "prompter.h"
#include "settings.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace corvalen {

namespace {

const QString kTable = QStringLiteral("疾病名称");
const QString kField = QStringLiteral("疾病名称");

} // namespace

DiseaseListWindow::DiseaseListWindow(ProgramValues &values, QWidget *parent)
    : QDialog(parent), m_values(values)
{
    setObjectName(QStringLiteral("DiseaseListWindow"));
    setWindowTitle(QStringLiteral("维护疾病"));
    setFixedSize(228, 272);
    setModal(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("树型框1"));
    m_list->setGeometry(0, 0, 224, 168);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(1);

    auto *label = new QLabel(QStringLiteral("请输入添加疾病名称："), this);
    label->setGeometry(4, 180, 140, 24);
    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("编辑框1"));
    m_nameBox->setGeometry(148, 180, 72, 24);

    // All buttons sit at y 224 and are 64 wide; x steps by 72 (width plus an 8 gap): 8, 80, 152.
    // Auto-default is off so Enter in the name box presses none of them.
    const auto button = [this](const QString &caption, const QString &name, int x) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(x, 224, 64, 28);
        b->setAutoDefault(false);
        return b;
    };
    m_add = button(QStringLiteral("添加"), QStringLiteral("按钮3"), 8);
    m_delete = button(QStringLiteral("删除"), QStringLiteral("按钮1"), 80);
    m_exit = button(QStringLiteral("退出"), QStringLiteral("按钮2"), 152);
    connect(m_add, &QPushButton::clicked, this, &DiseaseListWindow::OnDiseaseListAdd);
    connect(m_delete, &QPushButton::clicked, this, &DiseaseListWindow::OnDiseaseListDelete);
    connect(m_exit, &QPushButton::clicked, this, &DiseaseListWindow::OnDiseaseListExit);

    OnDiseaseListCreated();
}

QString DiseaseListWindow::LibraryPath() const
{
    return QDir(m_values.runDirectory).filePath(QStringLiteral("库.mdb"));
}

QString DiseaseListWindow::Password() const
{
    // Without settings the password is empty.
    return m_values.settings ? m_values.settings->databasePassword : QString();
}

bool DiseaseListWindow::Connect()
{
    if (DbConnectAccess(m_connection, LibraryPath(), Password()) != 1)
        return false;
    DbSetFilter(m_recordSet, QString());
    DbSetConnection(m_recordSet, m_connection);
    // True only when both the connection and the table opened.
    return DbOpenTable(m_recordSet, kTable) == 1;
}

void DiseaseListWindow::FillList()
{
    m_list->clear();
    // A file that cannot be read leaves the list empty; this window shows no message for it.
    const DbColumnRead read = DbReadColumn(m_connection, m_recordSet, LibraryPath(), Password(), kTable, kField);
    QList<QTreeWidgetItem *> items;
    items.reserve(read.values.size());
    for (const QString &name : read.values)
        items.append(new QTreeWidgetItem(QStringList{name}));
    m_list->addTopLevelItems(items);
}

void DiseaseListWindow::OnDiseaseListCreated()
{
    // Connect's result is ignored here: FillList reads the column through its own call either way.
    Connect();
    FillList();
}

void DiseaseListWindow::OnDiseaseListAdd()
{
    const QString name = m_nameBox->text();
    const QString refused = QStringLiteral("请正确输入疾病名称！");
    // The name is not trimmed, so a name of spaces only is accepted and stored as typed.
    if (name.isEmpty() || !Connect()) {
        m_values.prompter->message(this, refused);
        return;
    }
    // The row and its name are stored together or not at all: no empty row is left behind.
    bool stored = false;
    {
        DbTransaction transaction(m_connection);
        // The new row is updated once while empty and again after the name is written. commit
        // comes last in the chain, so it runs only when all four steps succeeded. The transaction
        // object's scope ends at the closing brace.
        stored = transaction.isActive() && DbAddNew(m_recordSet) == 1 && DbUpdate(m_recordSet) == 1
                 && DbWriteText(m_recordSet, kField, name) == 1 && DbUpdate(m_recordSet) == 1
                 && transaction.commit();
    }
    if (!stored) {
        Connect(); // the record set read again, without the rolled-back row
        FillList();
        m_values.prompter->message(this, refused);
        return; // the typed name stays in the box
    }
    // On success the record set moves to the new last row, the box is cleared and the list is read
    // again with the new name.
    DbMoveLast(m_recordSet);
    m_nameBox->clear();
    FillList();
}

void DiseaseListWindow::OnDiseaseListDelete()
{
    const QTreeWidgetItem *selected = m_list->currentItem();
    // Connect runs before the selection is checked; a current item that is not selected deletes
    // nothing.
    if (Connect() && selected && selected->isSelected()) {
        // The criterion is bound as a value, so a quote in the name needs no care here.
        if (DbFind(m_recordSet, Criterion::equals(kField, selected->text(0))) == 1)
            DbDeleteCurrent(m_recordSet);
    }
    FillList();
}

void DiseaseListWindow::OnDiseaseListExit()
{
    close();
}

} // namespace corvalen
