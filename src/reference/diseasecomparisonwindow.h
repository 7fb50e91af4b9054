#pragma once

#include <QDialog>

class QTabBar;
class QWidget;

namespace corvalen {

/**
 * "中西医疾病对照": four panes of Western and traditional Chinese disease names, one per tab of
 * `高级选择夹1`, all in the same place. The pane follows the caption of the current tab, so exactly
 * one is visible; every opening starts on "内科疾病".
 */
class DiseaseComparisonWindow final : public QDialog {
public:
    explicit DiseaseComparisonWindow(QWidget *parent = nullptr);

    QTabBar *tabs() const { return m_tabs; }
    /** The pane of a tab caption, or nullptr for an unknown caption. */
    QWidget *paneFor(const QString &caption) const;
    /** The panes in tab order. */
    QList<QWidget *> panes() const;

    void OnDiseaseComparisonCreated();
    void OnDiseaseComparisonTabChanged();

private:
    struct Tab {
        QString caption;
        QWidget *pane;
    };
    QTabBar *m_tabs = nullptr;
    QList<Tab> m_tabList;
};

} // namespace corvalen
