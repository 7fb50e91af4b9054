#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QLockFile;
class QWidget;

namespace corvalen {

struct ProgramValues;

/**
 * A change of a patient that touches both his row in 库.mdb and his record files in 病历库 cannot
 * be one transaction: a kill between the steps would leave the row under one name and the files
 * under another. So such a change first writes what it intends to a small journal in the run
 * directory (atomically, before its first step) and removes it once row and files agree. A journal
 * found later means the change was cut short; SettlePatientJournal then looks at the row, which the
 * database stored all or nothing, and finishes the file steps to match it or undoes them:
 * - an edit (new name or number): the row carries the new name and number → every file moves to
 *   them; it still carries the old ones → every file moved so far moves back;
 * - a registration writes the admission record before the row: no row → that record (which did not
 *   exist before, RecordNameTaken saw to it) is removed again;
 * - a deletion removes the row before the files: no row → the files it meant to remove go too.
 * The journal holds file names only, never the run directory, so a run directory that moves keeps
 * its journal meaningful. One change is under way at a time: each holds the PatientChangeLock,
 * so a second copy of the program never settles a journal whose change is still running.
 */
struct PatientJournal {
    enum class Kind { Edit, Registration, Deletion };
    Kind kind = Kind::Edit;
    QString oldName;  // edit, deletion
    int oldNumber = 0;
    QString newName;  // edit, registration
    int newNumber = 0;
    /** Edit: each record file's name in 病历库 before and after. */
    std::vector<std::pair<QString, QString>> moves;
    /** Registration: the admission record's file name in 病历库. */
    QString createdFile;
    /** Deletion: the file names in 病历库 that go with the row. */
    QStringList removedFiles;
};

/**
 * The lock a change of a patient holds from before its journal is written until row and files
 * agree; a lock left by a killed process counts as free.
 */
class PatientChangeLock {
public:
    explicit PatientChangeLock(const QString &runDirectory, int timeoutMs = 3000);
    ~PatientChangeLock();
    PatientChangeLock(const PatientChangeLock &) = delete;
    PatientChangeLock &operator=(const PatientChangeLock &) = delete;
    bool isLocked() const;
    /** Why the lock was not taken, for the doctor: another copy at work, or a folder not writable. */
    QString refusal() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

/**
 * Why nothing can be written into `folder`, to follow the folder's name ("所在的磁盘已满",
 * "不允许写入"), or empty when no cause is seen.
 */
QString FolderWriteProblem(const QString &folder);

/** The journal file in the run directory. */
QString PatientJournalPath(const QString &runDirectory);

/** Writes the journal atomically; false with the reason when it cannot be stored. */
bool WritePatientJournal(const QString &runDirectory, const PatientJournal &journal, QString *error);
/** The journal, or nothing when there is none (or it cannot be read: then it is left in place). */
std::optional<PatientJournal> ReadPatientJournal(const QString &runDirectory);
bool RemovePatientJournal(const QString &runDirectory);

/** What settling a journal found and did. */
struct JournalSettlement {
    bool settled = true;  // no journal is left
    QString report;       // for the doctor; empty when there was nothing to tell
};

/**
 * Finishes or undoes the change a journal describes, so that the patient's row and record files
 * agree, and removes the journal; the caller holds the PatientChangeLock. Nothing when there is
 * no journal. When the row cannot be read
 * (库.mdb does not open) or a file cannot be moved, the journal stays for the next try and the
 * report says why.
 */
JournalSettlement SettlePatientJournal(const QString &runDirectory, const QString &databasePassword);

/**
 * The refusal a change of a patient gives while an earlier change could not be settled, or empty:
 * every change, holding the lock, first settles what is left of the one before.
 */
QString SettleBeforeChange(const QString &runDirectory, const QString &databasePassword);

/**
 * Removes what an interrupted atomic save leaves beside a document: <name>.ewd.XXXXXX in the four
 * document folders, and the journal's own temporary file. The saved file itself was never touched
 * by such a save. Only files last written before `writtenBefore` go, so that a save another copy
 * of the program is making at this moment keeps its file. Returns the names removed.
 */
QStringList RemoveLeftoverSaveFiles(const QString &runDirectory, const QDateTime &writtenBefore);

/**
 * What the program does at start before anybody signs in: removes leftover temporary files older
 * than half a minute and settles a journal left by a kill, telling the doctor what was finished
 * or undone. A journal whose change another copy of the program is still making is left to it.
 */
void FinishInterruptedChanges(ProgramValues &values, QWidget *parent);

} // namespace corvalen
