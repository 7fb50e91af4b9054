#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace corvalen {

/**
 * The catalogue of record types: the one place that knows each type's key (the text that names its
 * files and that a tab carries), its copies, its "添加" and "格式模板" menu items, its format template
 * stems and its row of the configuration table `修改`. Menus, tab rebuilding, record creation,
 * template editing and the common-templates window all read these tables, so a type is described
 * once. Keys never change; captions of the eight renamable types come from their "添加" item at the
 * moment they are needed.
 */

enum class RecordType {
    AdmissionRecord,
    ProgressNote,
    SurgeryRecord,
    PostOpProgressNote,
    CriticalCaseDiscussion,
    DeathCaseDiscussion,
    DeathRecord,
    DischargeRecord,
    AdmissionDischarge24hRecord,
    FrontPage,
    DischargeCertificate,
    JoaScoreSheet,
    BiDiseaseScoreSheet,
    FacialPalsyScoreSheet,
    CustomRecord1,
    CustomRecord2,
    CustomRecord3,
    CustomRecord4,
    CustomRecord5,
};

enum class Copies { One, Numbered };
/** Where a new record's tab goes: the first tab (primary records) or appended. */
enum class TabPlace { First, Appended };
enum class PageHeader { None, Continuation, HospitalName };
/** When a creation command runs PlaceDocumentCombos. */
enum class ComboPlacement { Never, AfterCreation, Always };

struct RecordTypeInfo {
    RecordType type;
    QStringView key;
    Copies copies;
    TabPlace tab;
    bool renamable;      // tab caption = caption of the type's "添加" item
};

/** One "添加" item, in menu order (21 items: discharge record and front page have two forms). */
struct CreationEntry {
    RecordType type;
    QStringView caption;        // design caption of the item
    QStringView command;        // handler name; also the objectName of the menu action
    QStringView templateStem;   // 格式模板/<stem>.ewd
    PageHeader header;
    ComboPlacement combos;
};

/** One item of the "格式模板" menu, in menu order (24 items). */
struct TemplateEntry {
    QStringView submenu;        // caption of the sub-menu holding it, empty at top level
    QStringView caption;        // design caption of the item
    QStringView command;        // handler name; also the objectName of the menu action
    QStringView title;          // fixed title; empty: the caption of the "添加" item below
    QStringView stem;
    int titleFromCreation;      // index into CreationEntries() for renamable titles, else -1
};

/** One row "选择框N" of table `修改` and the "添加" item whose visibility it sets. */
struct ConfigurationRow {
    int row;                    // N of "选择框N"
    int creationEntry;          // index into CreationEntries()
    QStringView checkBoxCaption;  // caption of the row's box in the common-templates window
    bool titled;                // rows 15 to 22: 标题 renames the "添加" and "格式模板" items
    int templateEntry;          // index into TemplateEntries() renamed with it, else -1
};

/** One step of listing a patient's existing record files as tabs after the primary tab. */
struct TabListing {
    QStringView key;            // base key
    bool numbered;              // true: the copies base+2, base+3, … while they exist
    int captionFromCreation;    // index into CreationEntries() for renamable captions, else -1
};

std::span<const RecordTypeInfo> RecordTypes();
const RecordTypeInfo &RecordTypeOf(RecordType type);
std::span<const CreationEntry> CreationEntries();
std::span<const TemplateEntry> TemplateEntries();
std::span<const ConfigurationRow> ConfigurationRows();
std::span<const TabListing> RecordTabListing();

/** The 名称 of configuration row N: "选择框" followed by N. */
QString ConfigurationRowName(int row);

/** The keys of the two primary records, which live in the first tab. */
inline constexpr QStringView kAdmissionRecordKey = u"住院病历";
inline constexpr QStringView kAdmissionDischarge24hKey = u"24小时出入院记录";

} // namespace corvalen
