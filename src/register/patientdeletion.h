#pragma once

#include "database.h"
#include "patientedit.h"
#include "statemoves.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace corvalen {

/**
 * Deleting the selected patient ("病历", "删除"): after an OK/Cancel confirmation the patient's row
 * leaves the shown state's table, and then the unnumbered record files of thirteen record types
 * leave the record library. The row goes first, so a deletion that fails leaves every document in
 * place; a file that cannot be removed once the row is gone is named to the doctor. Numbered
 * copies and the other types' files stay under the old name and number.
 */

/** The keys whose unnumbered record file a deletion removes, in the order they are removed. */
inline constexpr std::array<const char16_t *, 13> kDeletedRecordKeys{
    u"住院病历", u"病程记录", u"手术记录", u"术后病程", u"急危重病例讨论", u"出院记录", u"JOA评分表",
    u"痹病评分表", u"首页", u"死亡病例讨论", u"死亡记录", u"24小时出入院记录", u"出院证明"};

/** "你确定要删除患者<姓名>病历吗？…": the confirmation's text. */
QString DeletionQuestion(const QString &name);

/** Removes the patient's record files of the keys above; returns the names of those that stay. */
QStringList DeletePatientRecordFiles(const RecordFileRule &rule, const QString &runDirectory,
                                     const QString &name, int inpatientNumber);

/** What deletion needs of the main window beyond the command context. */
struct PatientDeletionHooks {
    RecordFileRule recordFileName;
    /** Puts the deleted patient's name into the main window's name box 编辑框1. */
    std::function<void(const QString &)> setNameBox;
    /** Hides the document area, the zoom box and the tabs, fits the status bar, reads the list again. */
    std::function<void()> closePatientAndRefresh;
};

/** OnMenuDeletePatient on the main window's connection and record set. */
void OnMenuDeletePatient(PatientCommandContext &context, const PatientDeletionHooks &hooks,
                         DbConnection &connection, RecordSet &set);

} // namespace corvalen
