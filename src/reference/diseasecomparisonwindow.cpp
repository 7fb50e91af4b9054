/*
 * Builds a fixed-size dialog with a tab bar over four read-only text panes that all share one
 * rectangle below it. m_tabList pairs each caption with its pane and fixes the tab order. The
 * tab-change handler looks the pane up by the current tab's caption and shows only that pane. The
 * constructor adds the tabs and hides every pane before OnDiseaseComparisonCreated selects the
 * first tab; that call, not a signal, is what shows the first pane.
 */
#include "diseasecomparisonwindow.h"

#include "referencetexts.h"

#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>

namespace corvalen {

namespace {

// Although this is a rich-text box, it is filled with setPlainText, so any markup characters in
// the text show as written.
QTextEdit *RichPane(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QTextEdit(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setReadOnly(true);
    box->setPlainText(text);
    return box;
}

} // namespace

DiseaseComparisonWindow::DiseaseComparisonWindow(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QString());
    setFixedSize(443, 520);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("高级选择夹1"));
    m_tabs->setGeometry(0, 0, 440, 32);
    m_tabs->setExpanding(false);

    auto *plain = new QPlainTextEdit(this);
    plain->setObjectName(QStringLiteral("编辑框1"));
    plain->setReadOnly(true);
    plain->setPlainText(GynaePaediatricDiseasesText());

    m_tabList = {
        {QStringLiteral("内科疾病"), RichPane(this, "超级编辑框2", InternalDiseasesText())},
        {QStringLiteral("外科疾病"), RichPane(this, "超级编辑框3", SurgicalDiseasesText())},
        {QStringLiteral("妇儿科疾病"), plain},
        {QStringLiteral("风湿骨病"), RichPane(this, "超级编辑框1", RheumaticBoneDiseasesText())},
    };
    // Each pane gets the same geometry, starting two pixels under the 32-pixel bar. Each starts
    // hidden so that the change handler alone decides which one shows.
    for (const Tab &tab : m_tabList) {
        m_tabs->addTab(tab.caption);
        tab.pane->setGeometry(0, 34, 440, 456);
        tab.pane->hide();
    }
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { OnDiseaseComparisonTabChanged(); });
    OnDiseaseComparisonCreated();
}

QWidget *DiseaseComparisonWindow::paneFor(const QString &caption) const
{
    for (const Tab &tab : m_tabList) {
        if (tab.caption == caption)
            return tab.pane;
    }
    return nullptr;
}

QList<QWidget *> DiseaseComparisonWindow::panes() const
{
    QList<QWidget *> list;
    for (const Tab &tab : m_tabList)
        list << tab.pane;
    return list;
}

void DiseaseComparisonWindow::OnDiseaseComparisonCreated()
{
    m_tabs->setCurrentIndex(0);
    // Already on tab 0 when the tabs were added, so no change signal came: show its pane here.
    OnDiseaseComparisonTabChanged();
}

void DiseaseComparisonWindow::OnDiseaseComparisonTabChanged()
{
    // By caption, not by index: a caption that names no pane leaves the panes as they are.
    QWidget *shown = paneFor(m_tabs->tabText(m_tabs->currentIndex()));
    if (!shown)
        return;
    // Comparing each pane with the chosen one shows that pane and hides all the others, so exactly
    // one pane is visible.
    for (const Tab &tab : m_tabList)
        tab.pane->setVisible(tab.pane == shown);
}

} // namespace corvalen
