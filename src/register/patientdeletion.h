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
 * Deleting the patient on screen ("病历", "删除"): after an OK/Cancel confirmation the patient's row
 * leaves the shown state's table, and then every record file of the patient leaves the record
 * library, numbered copies and spare types included, so that no later patient of the same name and
 * number inherits any of them. The row goes first, so a deletion that fails leaves every document
 * in place; a file that cannot be removed once the row is gone is named to the doctor. The files
 * are named in the journal (patientjournal.h) before the row goes, so a kill between the two steps
 * is finished at the next start.
 */

/** "你确定要删除患者<姓名>病历吗？…": the confirmation's text. */
QString DeletionQuestion(const QString &name);

/** Removes every record file of the patient that `keys` finds; returns the names of those that stay. */
QStringList DeletePatientRecordFiles(const RecordFileRule &rule, const RecordKeysRule &keys,
                                     const QString &runDirectory, const QString &name, int inpatientNumber);

/** What deletion needs of the main window beyond the command context. */
struct PatientDeletionHooks {
    RecordFileRule recordFileName;
    RecordKeysRule recordKeys;
    /** Puts the deleted patient's name into the main window's name box 编辑框1. */
    std::function<void(const QString &)> setNameBox;
    /** Hides the document area, the zoom box and the tabs, fits the status bar, reads the list again. */
    std::function<void()> closePatientAndRefresh;
};

/** OnMenuDeletePatient on the main window's connection and record set. */
void OnMenuDeletePatient(PatientCommandContext &context, const PatientDeletionHooks &hooks,
                         DbConnection &connection, RecordSet &set);

} // namespace corvalen
