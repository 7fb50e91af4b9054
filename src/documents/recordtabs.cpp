/*
 * Keeps the record tab row, where each tab carries a caption and, as tab data, a record key, and
 * fills and reads that row for the patient on screen. Each row operation raises m_quiet around its
 * tab changes, so the currentChanged handler still tracks m_current and m_previous but emits
 * recordTabChanged only for changes made outside those operations. RebuildRecordTabs checks which
 * of the patient's record files exist, in the order the type catalogue lists them. It hands the
 * whole row to SetRecordTabs, then opens the primary record or empties the document area.
 * OpenCurrentRecord opens whichever tab is current, and the last helpers place the document combos
 * by tab count and give the zoom combo's text.
 */
#include "recordtabs.h"

#include "documentcomponent.h"
#include "ewddocument.h"
#include "recordfiles.h"
#include "recordtypes.h"

#include <QFileInfo>

namespace corvalen {

RecordTabRow::RecordTabRow(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("高级选择夹1"));
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(true);
    ++m_quiet;
    addTab(kAdmissionRecordKey.toString());
    // The default first tab uses the admission key both as caption and as key.
    setTabData(0, kAdmissionRecordKey.toString());
    --m_quiet;
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        // Both fields move on every change, quiet or not, so previousTab() still reports the
        // earlier tab after SetCurrentTabQuietly or a row operation.
        m_previous = m_current;
        m_current = index;
        // An index of -1 means the bar has no tabs; that case is never signalled.
        if (m_quiet == 0 && index >= 0)
            Q_EMIT recordTabChanged(index);
    });
}

int RecordTabRow::TabsAdd(const QString &caption)
{
    ++m_quiet;
    const int index = addTab(caption);
    --m_quiet;
    m_current = currentIndex();
    return index;
}

void RecordTabRow::TabsDelete(int index)
{
    // The last remaining tab and out-of-range indexes are left alone; RemoveCurrentRecordTab
    // relies on this when only one tab is left.
    if (count() <= 1 || index < 0 || index >= count())
        return;
    ++m_quiet;
    removeTab(index);
    --m_quiet;
    m_current = currentIndex();
}

// The key is kept as the tab's data.
QString RecordTabRow::TabsGetKey(int index) const
{
    return tabData(index).toString();
}

void RecordTabRow::TabsSetKey(int index, const QString &key)
{
    setTabData(index, key);
}

void RecordTabRow::ClearRecordTabs()
{
    ++m_quiet;
    // Removing from the end keeps tab 0 with its caption and key, and the quiet count keeps the
    // resulting switch to tab 0 from being signalled.
    while (count() > 1)
        removeTab(count() - 1);
    setCurrentIndex(0);
    --m_quiet;
    m_current = currentIndex();
}

void RecordTabRow::SetPrimaryRecordTab(const QString &caption, const std::optional<QString> &key)
{
    TabsSetCaption(0, caption);
    if (key)
        TabsSetKey(0, *key);
}

void RecordTabRow::AppendRecordTab(const QString &caption, const std::optional<QString> &key)
{
    const int current = currentIndex();
    const int index = TabsAdd(caption);
    if (key)
        TabsSetKey(index, *key);
    // The current tab is put back quietly only if adding moved it, so the user's tab stays
    // selected and no handler reopens a record.
    if (current >= 0 && currentIndex() != current) {
        ++m_quiet;
        setCurrentIndex(current);
        --m_quiet;
    }
}

void RecordTabRow::SetRecordTabs(const std::vector<Tab> &tabs)
{
    if (tabs.empty())
        return;
    ++m_quiet;
    // A tab bar on screen lays all its tabs out again after every insertion, removal and caption
    // change; hidden, it only notes that a layout is due and does it once when shown again.
    const bool shown = isVisible();
    if (shown) {
        setUpdatesEnabled(false);
        hide();
    }
    // With tab 0 current, the removals from the end below never fall on the current tab.
    setCurrentIndex(0);
    // keep counts the leading tabs whose caption and key already match; e.g. a row A,B,C given
    // A,B,D,E keeps 2, removes C, then appends D and E.
    int keep = 0;
    while (keep < count() && keep < int(tabs.size()) && tabText(keep) == tabs[std::size_t(keep)].caption
           && TabsGetKey(keep) == tabs[std::size_t(keep)].key)
        ++keep;
    // Tab 0 always survives; when even it differs (keep 0) it is rewritten in place below instead,
    // so the bar is never empty.
    while (count() > std::max(keep, 1))
        removeTab(count() - 1);
    if (keep == 0) {
        setTabText(0, tabs.front().caption);
        setTabData(0, tabs.front().key);
        keep = 1;
    }
    for (std::size_t i = std::size_t(keep); i < tabs.size(); ++i) {
        const int index = addTab(tabs[i].caption);
        setTabData(index, tabs[i].key);
    }
    setCurrentIndex(0);
    if (shown) {
        show();
        setUpdatesEnabled(true);
    }
    --m_quiet;
    m_current = currentIndex();
}

void RecordTabRow::RemoveCurrentRecordTab()
{
    TabsDelete(currentIndex());
}

void RecordTabRow::InsertRecordTab(int index, const QString &caption, const std::optional<QString> &key)
{
    ++m_quiet;
    // insertTab returns the index it actually used, which differs from index when that is out of
    // range, so the key goes to at.
    const int at = insertTab(index, caption);
    --m_quiet;
    m_current = currentIndex();
    if (key)
        TabsSetKey(at, *key);
}

void RecordTabRow::SetCurrentTabQuietly(int index)
{
    if (index < 0 || index >= count())
        return;
    ++m_quiet;
    setCurrentIndex(index);
    --m_quiet;
}

void ShowEmptyDocument(doc::DocumentComponent &component)
{
    component.DocClear();
}

void OpenCurrentRecord(const RecordTabRow &tabs, doc::DocumentComponent &component,
                       const ProgramValues &values, bool sampleCaseMode)
{
    const PatientInfo &patient = values.currentPatient;
    // Sample-case mode finds the file by the tab's caption, patient mode by the tab's key.
    const QString path = sampleCaseMode
                             ? SampleCaseFileName(values.runDirectory, patient.patientName,
                                                  patient.inpatientNumber, tabs.currentCaption())
                             : RecordFileName(values, tabs.currentKey());
    if (!path.isEmpty() && QFileInfo::exists(path))
        component.DocOpenFile(path);
    else
        ShowEmptyDocument(component);
}

void RebuildRecordTabs(RecordTabRow &tabs, doc::DocumentComponent &component,
                       const ProgramValues &values,
                       const std::function<QString(int creationEntry)> &addItemCaption)
{
    const PatientInfo &patient = values.currentPatient;
    // Checks the current patient's record file for one key, found through the run directory,
    // patient name and inpatient number.
    const auto exists = [&](const QString &key) {
        return RecordFileExists(values.runDirectory, patient.patientName, patient.inpatientNumber,
                                key);
    };

    // The 24-hour record takes the first tab in place of the admission record when both exist.
    QString primary;
    if (exists(kAdmissionDischarge24hKey.toString()))
        primary = kAdmissionDischarge24hKey.toString();
    else if (exists(kAdmissionRecordKey.toString()))
        primary = kAdmissionRecordKey.toString();

    // Neither primary record: the first tab names this patient's admission record.
    std::vector<RecordTabRow::Tab> row;
    const QString first = primary.isEmpty() ? kAdmissionRecordKey.toString() : primary;
    row.push_back({first, first});
    for (const TabListing &step : RecordTabListing()) {
        const QString base = step.key.toString();
        if (step.numbered) {
            // Copies are checked from base+2 upward and stop at the first missing one; e.g. with
            // 手术记录2 and 手术记录4 but no 手术记录3, only 手术记录2 gets a tab.
            for (int n = 2;; ++n) {
                const QString key = base + QString::number(n);
                if (!exists(key))
                    break;
                row.push_back({key, key});
            }
            continue;
        }
        if (!exists(base))
            continue;
        // A renamable type shows its 添加 item's current caption but keeps the base key, so its file
        // name does not follow the caption; with no addItemCaption the key is shown.
        const QString caption = step.captionFromCreation >= 0 && addItemCaption
                                    ? addItemCaption(step.captionFromCreation)
                                    : base;
        row.push_back({caption, base});
    }
    // row always holds the first tab, so the empty-list return in SetRecordTabs never applies
    // here.
    tabs.SetRecordTabs(row);

    if (primary.isEmpty()) {
        // The document area is emptied so no earlier record can be saved under this patient's name.
        ShowEmptyDocument(component);
    } else {
        component.DocOpenFile(RecordFileName(values, primary));
    }
}

int DocumentCombosTop(int tabCount)
{
    // Seven or more tabs give 4; six or fewer give 36.
    return tabCount > 6 ? 4 : 36;
}

void PlaceDocumentCombos(const RecordTabRow &tabs, QWidget &zoomCombo, QWidget &prescriptionCombo)
{
    const int top = DocumentCombosTop(tabs.TabsGetCount());
    // Only the vertical position changes; each combo keeps its x.
    zoomCombo.move(zoomCombo.x(), top);
    prescriptionCombo.move(prescriptionCombo.x(), top);
}

QString ZoomComboText(int zoom)
{
    // 100 gives the fixed label; any other zoom gives its digits, e.g. 125 gives "125".
    return zoom == 100 ? QStringLiteral("显示比例") : QString::number(zoom);
}

} // namespace corvalen
