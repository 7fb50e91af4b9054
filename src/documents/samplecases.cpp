/*
 * Serves the sample-case library: a fixed table of four department menu items, builders for the
 * department filter, caption and count texts, reading of list rows and of one case from an open
 * record set, and the rebuild of the record tabs for the current sample patient. The tab rebuild
 * asks SampleCaseFileName for each document's path in the run directory and checks that the file
 * exists. It opens the primary document in the component, then appends the other tabs in the fixed
 * order of kSampleTabs. Both record-set readers move to the first record themselves, so a caller
 * need not position the set.
 */
#include "samplecases.h"

#include "documentcomponent.h"
#include "patientlist.h"
#include "patientselection.h"
#include "recordfiles.h"
#include "recordtabs.h"
#include "recordtypes.h"

#include <QFileInfo>

#include <array>

namespace corvalen {

namespace {

// Each entry pairs the menu caption, the department value matched against 科别 and the action's
// objectName; SampleCaseDepartments hands this array out as a span, so this order is the order
// callers see.
constexpr std::array<SampleCaseDepartment, 4> kDepartments{{
    {u"内科病历", u"内科", u"OnMenuSampleCasesInternal"},
    {u"外科病历", u"外科", u"OnMenuSampleCasesSurgical"},
    {u"妇科病历", u"妇科", u"OnMenuSampleCasesGynaecology"},
    {u"骨科病历", u"骨科", u"OnMenuSampleCasesOrthopaedics"},
}};

// One step of the tab order: a plain step adds its type once when its file exists, and a numbered
// step adds type2, type3 and so on.
struct SampleTabStep {
    QStringView type;
    bool numbered; // the copies type2, type3, … while they exist
};

// The order in which a case's documents follow the first tab; the spare types have no samples.
constexpr std::array<SampleTabStep, 15> kSampleTabs{{
    {u"病程记录", false},
    {u"手术记录", false},
    {u"术后病程", false},
    {u"手术记录", true},
    {u"术后病程", true},
    {u"急危重病例讨论", false},
    {u"急危重病例讨论", true},
    {u"死亡病例讨论", false},
    {u"死亡记录", false},
    {u"出院记录", false},
    {u"JOA评分表", false},
    {u"面瘫评分表", false},
    {u"痹病评分表", false},
    {u"首页", false},
    {u"出院证明", false},
}};

} // namespace

std::span<const SampleCaseDepartment> SampleCaseDepartments() { return kDepartments; }

QString SampleCaseCriterion(const QString &department)
{
    // An empty department gives an empty criterion, which stands for no filter.
    if (department.isEmpty())
        return {};
    return Criterion::equals(QStringLiteral("科别"), department).text();
}

QString CurrentTemplatesCaption(const QString &department)
{
    return department + QStringLiteral("模板");
}

QString SampleCaseCountText(const QString &department, int count)
{
    return QStringLiteral("共有") + department + QStringLiteral("模板") + QString::number(count)
           + QStringLiteral("个");
}

std::vector<SampleCaseItem> ReadSampleCaseItems(RecordSet &set, DbConnection & /*the caller tells its failure*/)
{
    std::vector<SampleCaseItem> items;
    DbMoveFirst(set);
    // The count is taken once, after moving to the first record, and the loop advances exactly
    // that many times with DbMoveNext.
    const int count = recordCount(set);
    for (int i = 0; i < count; ++i) {
        SampleCaseItem item;
        DbReadInt(set, QStringLiteral("住院号"), item.inpatientNumber);
        DbReadText(set, QStringLiteral("姓名"), item.name);
        DbReadText(set, QStringLiteral("性别"), item.sex);
        DbReadInt(set, QStringLiteral("年龄"), item.age);
        DbReadText(set, QStringLiteral("诊断"), item.diagnosis);
        // The icon index is derived from the sex and age just read, through ListIconIndex.
        item.iconIndex = ListIconIndex(item.sex, item.age);
        items.push_back(std::move(item));
        DbMoveNext(set);
    }
    return items;
}

bool ReadSampleCase(RecordSet &set, const QString &numberText, PatientInfo &patient)
{
    DbMoveFirst(set);
    // Clearing the filter makes DbFind search the whole table rather than one department's rows;
    // an empty number text skips the search and counts as not found.
    DbSetFilter(set, QString());
    const bool found = !numberText.isEmpty()
                       && DbFind(set, Criterion::equals(QStringLiteral("住院号"), numberText)) == 1;
    if (found)
        patient = ReadPatientRow(set);
    // The set is closed on both paths, so a caller must reopen it before reading again.
    DbCloseRecordSet(set);
    return found;
}

int RebuildSampleCaseTabs(RecordTabRow &tabs, doc::DocumentComponent &component,
                          const ProgramValues &values)
{
    const PatientInfo &patient = values.currentPatient;
    const auto fileOf = [&](const QString &type) {
        return SampleCaseFileName(values.runDirectory, patient.patientName, patient.inpatientNumber,
                                  type);
    };
    const auto exists = [&](const QString &type) {
        const QString path = fileOf(type);
        return !path.isEmpty() && QFileInfo::exists(path);
    };

    tabs.ClearRecordTabs();
    QString primary;
    // The 24-hour record wins when both files exist: with both present, the first tab carries the
    // 24-hour key and that file is opened.
    if (exists(kAdmissionDischarge24hKey.toString()))
        primary = kAdmissionDischarge24hKey.toString();
    else if (exists(kAdmissionRecordKey.toString()))
        primary = kAdmissionRecordKey.toString();
    // With neither file, the first tab still carries the admission key and the component is
    // emptied.
    if (primary.isEmpty()) {
        tabs.SetPrimaryRecordTab(kAdmissionRecordKey.toString(), std::nullopt);
        ShowEmptyDocument(component);
    } else {
        tabs.SetPrimaryRecordTab(primary, std::nullopt);
        component.DocOpenFile(fileOf(primary));
    }

    for (const SampleTabStep &step : kSampleTabs) {
        const QString type = step.type.toString();
        if (!step.numbered) {
            if (exists(type))
                tabs.AppendRecordTab(type, std::nullopt);
            continue;
        }
        // Numbered copies start at 2 and stop at the first gap: with type2 and type4 present but
        // type3 absent, only type2 is added.
        for (int n = 2;; ++n) {
            const QString numbered = type + QString::number(n);
            if (!exists(numbered))
                break;
            tabs.AppendRecordTab(numbered, std::nullopt);
        }
    }
    return tabs.TabsGetCount();
}

int SampleLeaveButtonLeft(int tabCount)
{
    // For example, 7 tabs give 800 and 6 tabs give 600.
    return tabCount > 6 ? 800 : 600;
}

} // namespace corvalen
