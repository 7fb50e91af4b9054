/*
 * Holds the record-type catalogue as fixed constexpr tables and hands them out as read-only spans,
 * so callers address entries by position. The tables refer to one another by index. Configuration
 * rows point into the creation entries and the template entries, while template entries and tab
 * listing steps point into the creation entries for renamable titles and captions. No table can be
 * reordered on its own: moving an entry shifts every index that points at or past it.
 */
#include "recordtypes.h"

#include <array>

namespace corvalen {

namespace {

using enum RecordType;

// The entries follow the RecordType declaration order, one per value, because RecordTypeOf indexes
// this array by the enum's numeric value. A new enum value needs its entry at the same position
// and a larger array size. TabPlace::First is given only to the admission record and the 24-hour
// record, the two keys kept in the first tab.
constexpr std::array<RecordTypeInfo, 19> kRecordTypes{{
    {AdmissionRecord, u"住院病历", Copies::One, TabPlace::First, false},
    {ProgressNote, u"病程记录", Copies::One, TabPlace::Appended, false},
    {SurgeryRecord, u"手术记录", Copies::Numbered, TabPlace::Appended, false},
    {PostOpProgressNote, u"术后病程", Copies::Numbered, TabPlace::Appended, false},
    {CriticalCaseDiscussion, u"急危重病例讨论", Copies::Numbered, TabPlace::Appended, false},
    {DeathCaseDiscussion, u"死亡病例讨论", Copies::One, TabPlace::Appended, false},
    {DeathRecord, u"死亡记录", Copies::One, TabPlace::Appended, false},
    {DischargeRecord, u"出院记录", Copies::One, TabPlace::Appended, false},
    {AdmissionDischarge24hRecord, u"24小时出入院记录", Copies::One, TabPlace::First, false},
    {FrontPage, u"首页", Copies::One, TabPlace::Appended, false},
    {DischargeCertificate, u"出院证明", Copies::One, TabPlace::Appended, false},
    {JoaScoreSheet, u"JOA评分表", Copies::One, TabPlace::Appended, true},
    {BiDiseaseScoreSheet, u"痹病评分表", Copies::One, TabPlace::Appended, true},
    {FacialPalsyScoreSheet, u"面瘫评分表", Copies::One, TabPlace::Appended, true},
    {CustomRecord1, u"机动1", Copies::One, TabPlace::Appended, true},
    {CustomRecord2, u"机动2", Copies::One, TabPlace::Appended, true},
    {CustomRecord3, u"机动3", Copies::One, TabPlace::Appended, true},
    {CustomRecord4, u"机动4", Copies::One, TabPlace::Appended, true},
    {CustomRecord5, u"机动5", Copies::One, TabPlace::Appended, true},
}};

using PH = PageHeader;
using CP = ComboPlacement;

// These positions are the indexes used elsewhere: 0 admission, 7 and 8 the two discharge forms, 9
// the 24-hour record, 10 and 11 the two front pages, 12 the certificate, 13 to 15 the score sheets
// and 16 to 20 the custom records. Discharge record and front page each appear twice, so a
// creation index and a RecordType do not map one to one.
constexpr std::array<CreationEntry, 21> kCreationEntries{{
    {AdmissionRecord, u"住院病历", u"OnMenuAddAdmissionRecord", u"住院病历", PH::None, CP::Never},
    {ProgressNote, u"首次病程", u"OnMenuAddFirstProgressNote", u"病程记录", PH::Continuation, CP::Never},
    {SurgeryRecord, u"手术记录", u"OnMenuAddSurgeryRecord", u"手术记录", PH::None, CP::AfterCreation},
    {PostOpProgressNote, u"术后病程", u"OnMenuAddPostOpProgressNote", u"术后病程", PH::Continuation,
     CP::AfterCreation},
    {CriticalCaseDiscussion, u"急危重病例讨论", u"OnMenuAddCriticalCaseDiscussion", u"急危重病例讨论",
     PH::Continuation, CP::AfterCreation},
    {DeathCaseDiscussion, u"死亡病例讨论", u"OnMenuAddDeathCaseDiscussion", u"死亡病例讨论",
     PH::Continuation, CP::Always},
    {DeathRecord, u"死亡记录", u"OnMenuAddDeathRecord", u"死亡记录", PH::Continuation, CP::Always},
    {DischargeRecord, u"出院记录", u"OnMenuAddDischargeRecordTable", u"出院记录（表格）", PH::None,
     CP::Always},
    {DischargeRecord, u"出院记录", u"OnMenuAddDischargeRecordDocument", u"出院记录（文档）",
     PH::Continuation, CP::Always},
    {AdmissionDischarge24hRecord, u"24小时入出院记录", u"OnMenuAdd24HourAdmissionDischargeRecord",
     u"24小时出入院记录", PH::Continuation, CP::Always},
    {FrontPage, u"首页", u"OnMenuAddFrontPageWestern", u"西医首页", PH::None, CP::Always},
    {FrontPage, u"首页", u"OnMenuAddFrontPageTcm", u"中医首页", PH::None, CP::Always},
    {DischargeCertificate, u"出院证明", u"OnMenuAddDischargeCertificate", u"出院证明", PH::None,
     CP::Always},
    {JoaScoreSheet, u"JOA评分表", u"OnMenuAddJoaScoreSheet", u"JOA评分表", PH::HospitalName, CP::Always},
    {BiDiseaseScoreSheet, u"痹病评分表", u"OnMenuAddBiDiseaseScoreSheet", u"痹病评分表",
     PH::HospitalName, CP::Always},
    {FacialPalsyScoreSheet, u"面瘫评分表", u"OnMenuAddFacialPalsyScoreSheet", u"面瘫评分表",
     PH::HospitalName, CP::Always},
    {CustomRecord1, u"机动1", u"OnMenuAddCustomRecord1", u"机动1", PH::HospitalName, CP::Always},
    {CustomRecord2, u"机动2", u"OnMenuAddCustomRecord2", u"机动2", PH::HospitalName, CP::Always},
    {CustomRecord3, u"机动3", u"OnMenuAddCustomRecord3", u"机动3", PH::HospitalName, CP::Always},
    {CustomRecord4, u"机动4", u"OnMenuAddCustomRecord4", u"机动4", PH::HospitalName, CP::Always},
    {CustomRecord5, u"机动5", u"OnMenuAddCustomRecord5", u"机动5", PH::HospitalName, CP::Always},
}};

// An entry with an empty title takes it from the creation entry at titleFromCreation. For example,
// the JOA entry at position 16 names creation entry 13, so renaming that 添加 item also renames this
// menu item; entries with a fixed title use -1.
constexpr std::array<TemplateEntry, 24> kTemplateEntries{{
    {u"住院病历", u"男住院病历[西医]", u"OnMenuTemplateAdmissionRecordMaleWestern", u"男住院病历【西医】",
     u"男西医住院病历", -1},
    {u"住院病历", u"女住院病历[西医]", u"OnMenuTemplateAdmissionRecordFemaleWestern",
     u"女住院病历【西医】", u"女西医住院病历", -1},
    {u"住院病历", u"男住院病历[中医]", u"OnMenuTemplateAdmissionRecordMaleTcm", u"男住院病历【中医】",
     u"男中医住院病历", -1},
    // The ward's own title for this one has ASCII brackets; it is shown as it stands.
    {u"住院病历", u"女住院病历[中医]", u"OnMenuTemplateAdmissionRecordFemaleTcm", u"女住院病历[中医]",
     u"女中医住院病历", -1},
    {u"", u"首次病程", u"OnMenuTemplateFirstProgressNote", u"首次病程", u"病程记录", -1},
    {u"", u"手术记录", u"OnMenuTemplateSurgeryRecord", u"手术记录", u"手术记录", -1},
    {u"", u"术后病程", u"OnMenuTemplatePostOpProgressNote", u"术后病程", u"术后病程", -1},
    {u"", u"急危重症病例讨论", u"OnMenuTemplateCriticalCaseDiscussion", u"急危重病例讨论",
     u"急危重病例讨论", -1},
    {u"", u"死亡病例讨论", u"OnMenuTemplateDeathCaseDiscussion", u"死亡病例讨论", u"死亡病例讨论", -1},
    {u"", u"死亡记录", u"OnMenuTemplateDeathRecord", u"死亡记录", u"死亡记录", -1},
    {u"出院记录", u"表格式", u"OnMenuTemplateDischargeRecordTable", u"出院记录（表格）",
     u"出院记录（表格）", -1},
    {u"出院记录", u"文档式", u"OnMenuTemplateDischargeRecordDocument", u"出院记录（文档）",
     u"出院记录（文档）", -1},
    {u"", u"24小时入出院记录", u"OnMenuTemplate24HourAdmissionDischargeRecord", u"24小时出入院记录",
     u"24小时出入院记录", -1},
    {u"首页", u"西医首页", u"OnMenuTemplateFrontPageWestern", u"西医首页", u"西医首页", -1},
    {u"首页", u"中医首页", u"OnMenuTemplateFrontPageTcm", u"中医首页", u"中医首页", -1},
    {u"", u"出院证明", u"OnMenuTemplateDischargeCertificate", u"出院证明", u"出院证明", -1},
    {u"", u"JOA评分表", u"OnMenuTemplateJoaScoreSheet", u"", u"JOA评分表", 13},
    {u"", u"痹病评分表", u"OnMenuTemplateBiDiseaseScoreSheet", u"", u"痹病评分表", 14},
    {u"", u"面瘫评分表", u"OnMenuTemplateFacialPalsyScoreSheet", u"", u"面瘫评分表", 15},
    {u"", u"机动1", u"OnMenuTemplateCustomRecord1", u"", u"机动1", 16},
    {u"", u"机动2", u"OnMenuTemplateCustomRecord2", u"", u"机动2", 17},
    {u"", u"机动3", u"OnMenuTemplateCustomRecord3", u"", u"机动3", 18},
    {u"", u"机动4", u"OnMenuTemplateCustomRecord4", u"", u"机动4", 19},
    {u"", u"机动5", u"OnMenuTemplateCustomRecord5", u"", u"机动5", 20},
}};

// Rows 1 and 6 both drive the one admission item; applied in row order, row 6 decides.
constexpr std::array<ConfigurationRow, 22> kConfigurationRows{{
    {1, 0, u"住院病历[西医]", false, -1},
    {2, 6, u"死亡记录", false, -1},
    {3, 5, u"死亡病例讨论记录", false, -1},
    {4, 4, u"急危重症讨论记录", false, -1},
    {5, 1, u"首次病程记录", false, -1},
    {6, 0, u"住院病历[中医]", false, -1},
    {7, 9, u"24小时出入院记录", false, -1},
    {8, 12, u"出院证明", false, -1},
    {9, 8, u"出院记录[文档]", false, -1},
    {10, 7, u"出院记录[表格]", false, -1},
    {11, 3, u"术后病程记录", false, -1},
    {12, 2, u"手术记录", false, -1},
    {13, 10, u"首页[西医]", false, -1},
    {14, 11, u"首页[中医]", false, -1},
    {15, 13, u"JOA评分", true, 16},
    {16, 14, u"痹病评分", true, 17},
    {17, 15, u"面瘫评分", true, 18},
    {18, 16, u"机动1", true, 19},
    {19, 17, u"机动2", true, 20},
    {20, 18, u"机动3", true, 21},
    {21, 19, u"机动4", true, 22},
    {22, 20, u"机动5", true, 23},
}};

// The order in which a selected patient's records follow the primary tab. The score sheets do not
// follow the menu order here (面瘫 before 痹病), as the ward is used to.
constexpr std::array<TabListing, 20> kTabListing{{
    {u"病程记录", false, -1},
    {u"手术记录", false, -1},
    {u"术后病程", false, -1},
    {u"手术记录", true, -1},
    {u"术后病程", true, -1},
    {u"急危重病例讨论", false, -1},
    {u"急危重病例讨论", true, -1},
    {u"死亡病例讨论", false, -1},
    {u"死亡记录", false, -1},
    {u"出院记录", false, -1},
    {u"JOA评分表", false, 13},
    {u"面瘫评分表", false, 15},
    {u"痹病评分表", false, 14},
    {u"首页", false, -1},
    {u"出院证明", false, -1},
    {u"机动1", false, 16},
    {u"机动2", false, 17},
    {u"机动3", false, 18},
    {u"机动4", false, 19},
    {u"机动5", false, 20},
}};

} // namespace

std::span<const RecordTypeInfo> RecordTypes() { return kRecordTypes; }

const RecordTypeInfo &RecordTypeOf(RecordType type)
{
    // There is no range check: type must be a declared RecordType value, and that value is its own
    // entry's index, e.g. DischargeRecord is 7 and reads the 出院记录 entry.
    return kRecordTypes[static_cast<std::size_t>(type)];
}

std::span<const CreationEntry> CreationEntries() { return kCreationEntries; }
std::span<const TemplateEntry> TemplateEntries() { return kTemplateEntries; }
// Each configuration row names the creation entry it shows or hides and, when titled, the template
// entry renamed with it. For example, row 15 points to creation entry 13 and template entry 16,
// both the JOA sheet, while rows 1 and 6 both point to creation entry 0.
std::span<const ConfigurationRow> ConfigurationRows() { return kConfigurationRows; }
// RebuildRecordTabs walks these steps in order after the primary tab. The surgery and post-op keys
// each appear twice, once plain and once numbered, so a patient with 手术记录, 术后病程 and 手术记录2 gets
// tabs in that order.
std::span<const TabListing> RecordTabListing() { return kTabListing; }

QString ConfigurationRowName(int row)
{
    // Row 15 gives 选择框15, the 名称 that ReadRecordTypeConfiguration searches for.
    return QStringLiteral("选择框") + QString::number(row);
}

} // namespace corvalen
