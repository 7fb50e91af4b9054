#include "materialswindow.h"

#include "programvalues.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvalen {

namespace {

const char *const kGroups[8] = {"呼吸疾病", "消化内科", "心血管内科", "普通外科",
                                "心胸外科", "心血管外科", "神经外科", "外科手术记录"};

// 楷体_GB2312, bold, 19 pixels high: 14 points at the 96 dots per inch the form was drawn for.
constexpr int kDesignPoints = 14;

QFont MaterialsFont()
{
    QFont font(QStringLiteral("楷体_GB2312"));
    font.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("楷体"), QStringLiteral("AR PL UKai CN")});
    font.setBold(true);
    font.setPointSize(kDesignPoints);
    return font;
}

} // namespace

QStringList MaterialsWindow::groupTables()
{
    QStringList tables;
    for (const char *group : kGroups)
        tables << QString::fromUtf8(group);
    return tables;
}

MaterialsWindow::MaterialsWindow(QWidget *parent, ProgramValues &values)
    : QDialog(parent), m_values(values)
{
    setWindowTitle(QString());
    resize(976, 689);
    const QFont font = MaterialsFont();

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("医学资料附件"), this);
    auto *larger = new QPushButton(QStringLiteral("增大字体"), this);
    auto *smaller = new QPushButton(QStringLiteral("减小字体"), this);
    auto *exit = new QPushButton(QStringLiteral("退出"), this);
    larger->setObjectName(QStringLiteral("增大字体"));
    smaller->setObjectName(QStringLiteral("减小字体"));
    exit->setObjectName(QStringLiteral("退出"));
    for (QPushButton *button : {larger, smaller, exit})
        button->setAutoDefault(false);
    top->addWidget(caption);
    top->addStretch(1);
    top->addWidget(larger);
    top->addWidget(smaller);
    top->addSpacing(40);
    top->addWidget(exit);
    layout->addLayout(top);

    auto *body = new QHBoxLayout;
    auto *treeBox = new QGroupBox(this);
    auto *treeLayout = new QVBoxLayout(treeBox);
    m_tree = new QTreeWidget(treeBox);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->setFont(font);
    for (const QString &group : groupTables())
        m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{group}));
    treeLayout->addWidget(m_tree);
    body->addWidget(treeBox, 1);

    auto *contentGroup = new QGroupBox(this);
    auto *contentLayout = new QVBoxLayout(contentGroup);
    m_title = new QLabel(contentGroup);
    m_title->setObjectName(QStringLiteral("透明标签1"));
    m_title->setFont(font);
    m_content = new QPlainTextEdit(contentGroup);
    m_content->setObjectName(QStringLiteral("编辑框2"));
    m_content->setReadOnly(true);
    m_content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_content->setFont(font);
    QPalette palette = m_content->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, QColor(0x00, 0x64, 0x00));
    m_content->setPalette(palette);
    contentLayout->addWidget(m_title);
    contentLayout->addWidget(m_content, 1);
    body->addWidget(contentGroup, 3);
    layout->addLayout(body, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("状态条1"));
    status->setSizeGripEnabled(false);
    const int widths[4] = {100, 700, 70, 100};
    const char *const texts[4] = {"现行项目", "", "当前用户", ""};
    for (int part = 0; part < 4; ++part) {
        auto *label = new QLabel(QString::fromUtf8(texts[part]), status);
        // The current topic's part takes what the window leaves: as a minimum its 700 pixels and
        // the bar's own spacing would hold the window wider than its 976.
        if (part == 1)
            label->setMinimumWidth(0);
        else
            label->setMinimumWidth(widths[part]);
        status->addWidget(label, part == 1 ? 1 : 0);
        m_statusParts << label;
    }
    layout->addWidget(status);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnMaterialsTreeItemSelected(); });
    // A click on the item that is already current selects it again (an empty group tries again).
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item == m_tree->currentItem())
            OnMaterialsTreeItemSelected();
    });
    connect(larger, &QPushButton::clicked, this, [this] { OnMaterialsFontLarger(); });
    connect(smaller, &QPushButton::clicked, this, [this] { OnMaterialsFontSmaller(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnMaterialsExit(); });

    OnMaterialsCreated();
}

void MaterialsWindow::OnMaterialsCreated()
{
    // The visual style is the platform's own look (style value 2 in the main window's terms).
    if (DbConnectAccess(m_connection, m_values.path(QStringLiteral("操作规范.mdb")), QString())) {
        DbSetFilter(m_records, QString());
        DbSetConnection(m_records, m_connection);
    }
    m_statusParts[3]->setText(m_values.currentUserName);
}

void MaterialsWindow::OnMaterialsTreeItemSelected()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    QTreeWidgetItem *parent = item->parent();
    if (!parent) {
        if (DbOpenTable(m_records, item->text(0))) {
            DbMoveFirst(m_records);
            if (item->childCount() == 0) {
                const int count = recordCount(m_records);
                for (int i = 0; i < count; ++i) {
                    QString title;
                    DbReadText(m_records, QStringLiteral("诊断"), title);
                    item->addChild(new QTreeWidgetItem(QStringList{title}));
                    DbMoveNext(m_records);
                }
            }
        }
        // The group is chosen to read its topics: it opens on the selection that loads them and on
        // every later one, so the arrow is never the only way in.
        item->setExpanded(true);
        return;
    }

    const QString topic = item->text(0);
    QString text;
    // The value is bound, so a quote in the title needs no care here; the first row of that title wins.
    if (DbOpenTable(m_records, parent->text(0)) && DbMoveFirst(m_records)
        && DbFind(m_records, Criterion::equals(QStringLiteral("诊断"), topic))) {
        DbReadText(m_records, QStringLiteral("内容"), text);
    }
    // A row that has gone since the tree was filled shows an empty text under its title.
    m_content->setPlainText(text);
    m_title->setText(topic);
    m_statusParts[1]->setText(parent->text(0) + QStringLiteral("：  ") + topic);
}

int MaterialsWindow::contentFontSize() const
{
    return m_content->font().pointSize();
}

void MaterialsWindow::setContentFontSize(int points)
{
    QFont font = m_content->font();
    font.setPointSize(points);
    m_content->setFont(font);
}

void MaterialsWindow::OnMaterialsFontLarger()
{
    const int size = contentFontSize();
    if (size < kLargestFont)
        setContentFontSize(size + 1);
}

void MaterialsWindow::OnMaterialsFontSmaller()
{
    const int size = contentFontSize();
    if (size > kSmallestFont)
        setContentFontSize(size - 1);
}

void MaterialsWindow::OnMaterialsExit()
{
    close();
}

QString MaterialsWindow::titleText() const
{
    return m_title->text();
}

QString MaterialsWindow::statusText(int part) const
{
    return part >= 0 && part < m_statusParts.size() ? m_statusParts[part]->text() : QString();
}

} // namespace corvalen
