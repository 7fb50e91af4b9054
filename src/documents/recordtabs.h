#pragma once

#include "programvalues.h"

#include <QString>
#include <QTabBar>

#include <functional>
#include <optional>
#include <vector>

namespace corvalen::doc {
class DocumentComponent;
}

namespace corvalen {

/**
 * The record tab row `高级选择夹1`: one tab per record document of the patient on screen, each with
 * a caption (shown) and a key (its second text, the record type key that names the file). The row
 * always holds at least one tab; the first is the primary-record tab. The program never selects a
 * tab itself: recordTabChanged is emitted only when the user makes another tab current, never by
 * the row operations below, so a handler that removes tabs reopens the current record itself.
 */
class RecordTabRow : public QTabBar {
    Q_OBJECT
public:
    /** Created with one tab "住院病历" whose key is "住院病历". */
    explicit RecordTabRow(QWidget *parent = nullptr);

    // The tab control's own operations, 0-based.
    int TabsAdd(const QString &caption);
    void TabsDelete(int index);
    int TabsGetCount() const { return count(); }
    QString TabsGetCaption(int index) const { return tabText(index); }
    void TabsSetCaption(int index, const QString &caption) { setTabText(index, caption); }
    QString TabsGetKey(int index) const;
    void TabsSetKey(int index, const QString &key);

    /** Removes the last tab until one is left; the first keeps caption and key and is current. */
    void ClearRecordTabs();
    /** Sets the first tab's caption, and its key unless none is given (sample-case mode). */
    void SetPrimaryRecordTab(const QString &caption, const std::optional<QString> &key);
    /** Appends a tab at the end; the current tab stays. */
    void AppendRecordTab(const QString &caption, const std::optional<QString> &key);
    /** One tab as the row shows it: caption and key. */
    struct Tab {
        QString caption;
        QString key;
        bool operator==(const Tab &) const = default;
    };
    /**
     * The whole row at once: ClearRecordTabs, SetPrimaryRecordTab with tabs[0], then AppendRecordTab
     * for the rest, laid out once instead of once per tab; the first tab is current. Tabs that
     * already stand as given are kept.
     */
    void SetRecordTabs(const std::vector<Tab> &tabs);
    /** Removes the current tab; the only tab stays as it is. */
    void RemoveCurrentRecordTab();
    /** Inserts a tab before `index`; the current tab stays the same tab. */
    void InsertRecordTab(int index, const QString &caption, const std::optional<QString> &key);
    /** Makes `index` current without recordTabChanged, as when a tab switch is taken back. */
    void SetCurrentTabQuietly(int index);
    /** The tab that was current before the last change of the current tab. */
    int previousTab() const { return m_previous; }

    QString currentCaption() const { return tabText(currentIndex()); }
    QString currentKey() const { return TabsGetKey(currentIndex()); }

Q_SIGNALS:
    void recordTabChanged(int index);

private:
    int m_quiet = 0; // > 0 while a row operation changes tabs
    int m_current = 0;
    int m_previous = 0;
};

/** The document area without a record: an empty document, not modified. */
void ShowEmptyDocument(doc::DocumentComponent &component);

/**
 * OpenCurrentRecord: opens the current tab's file in the document area, by the tab's key from
 * `病历库` (patient mode) or by its caption from `模板库` (sample-case mode). A file that does not
 * exist, or a name that would leave its folder, shows an empty document instead, so the record of
 * another tab or patient never stays on screen under this tab.
 */
void OpenCurrentRecord(const RecordTabRow &tabs, doc::DocumentComponent &component,
                       const ProgramValues &values, bool sampleCaseMode);

/**
 * RebuildRecordTabs: the tabs of the current patient's existing record files. The first tab holds
 * the 24-hour admission-and-discharge record when it exists, else the admission record, and that
 * record opens; with neither, the first tab becomes "住院病历" and the document area is emptied.
 * `addItemCaption` gives the current caption of a "添加" item (index into CreationEntries()) for the
 * renamable types' tab captions.
 */
void RebuildRecordTabs(RecordTabRow &tabs, doc::DocumentComponent &component,
                       const ProgramValues &values,
                       const std::function<QString(int creationEntry)> &addItemCaption);

/** PlaceDocumentCombos: the top both combos get, 4 with more than six tabs, else 36. */
int DocumentCombosTop(int tabCount);
void PlaceDocumentCombos(const RecordTabRow &tabs, QWidget &zoomCombo, QWidget &prescriptionCombo);

/** The zoom combo's text: "显示比例" at 100, else the percentage in decimal. */
QString ZoomComboText(int zoom);

} // namespace corvalen
