/*
 * Keeps a journal of one patient change in the run directory, so that a change cut off by a kill
 * can be finished or undone later. The journal is written with QSaveFile. SettlePatientJournal
 * reads it and looks for the named row in the three tables. If the row is present, an edit's
 * record-file renames are carried forward; if it is absent, they are undone. For a registration or
 * deletion whose row is absent, the leftover files are deleted. The journal is removed only when
 * every file has been dealt with. A QLockFile beside the journal lets one program copy change
 * patients at a time. At start, old save-file leftovers are cleared, and the journal is settled
 * only if that lock can be taken at once.
 */
#include "patientjournal.h"

#include "database.h"
#include "patientlist.h"
#include "programvalues.h"
#include "prompter.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>

namespace corvalen {

namespace {

// The lock file and the save-file leftovers matched below are named after this file.
const QString kJournalName = QStringLiteral("病人改动日志.json");

QString LibraryFolder(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(QStringLiteral("病历库"));
}

/** A journal names files inside 病历库 only; anything else is not followed. */
bool PlainName(const QString &name)
{
    // Refuses empty names, "." and "..", any separator and NUL, so a journal entry such as
    // "../库.mdb" yields no path and is skipped.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

QString InLibrary(const QString &runDirectory, const QString &name)
{
    return PlainName(name) ? QDir(LibraryFolder(runDirectory)).filePath(name) : QString();
}

// ReadPatientJournal compares against these same texts, so changing one makes journals that are
// already written unreadable.
QString KindText(PatientJournal::Kind kind)
{
    switch (kind) {
    case PatientJournal::Kind::Edit:
        return QStringLiteral("edit");
    case PatientJournal::Kind::Registration:
        return QStringLiteral("registration");
    case PatientJournal::Kind::Deletion:
        return QStringLiteral("deletion");
    }
    return {};
}

/** Where the row of a patient stands, read from the three tables. */
enum class RowState { Present, Absent, Unreadable };

// Looks for a row whose number and name both match, in each of the three tables. A table that
// cannot be opened makes the answer Unreadable. After the search, a failure reported by the
// connection also gives Unreadable, so a failed search is never taken to mean the row is absent.
RowState PatientRowState(DbConnection &connection, const QString &name, int number)
{
    RecordSet set;
    DbSetFilter(set, QString());
    DbSetConnection(set, connection);
    const Criterion byNumber = Criterion::equals(QStringLiteral("住院号"), QString::number(number));
    for (PatientState state : {PatientState::InHospital, PatientState::PendingSettlement,
                               PatientState::Discharged}) {
        if (DbOpenTable(set, PatientTableName(state)) != 1)
            return RowState::Unreadable;
        // Each table is searched from its first row.
        DbMoveFirst(set);
        while (DbFind(set, byNumber) == 1) {
            QString stored;
            DbReadText(set, QStringLiteral("姓名"), stored);
            if (stored == name) {
                DbCloseRecordSet(set);
                return RowState::Present;
            }
            // Steps past a row whose number matched but whose name did not, before searching
            // again.
            DbMoveNext(set);
        }
    }
    DbCloseRecordSet(set);
    return DbFailed(connection) == 1 ? RowState::Unreadable : RowState::Absent;
}

/** Moves each file whose place is still `from` to `to`; the names of those that would not move. */
QStringList MoveAll(const QString &runDirectory, const std::vector<std::pair<QString, QString>> &moves,
                    bool forward)
{
    // forward moves each first name to the second; backward moves each second name back to the
    // first. A source that no longer exists is skipped. For example, with the moves A→B and C→D
    // and a kill after the first: forward skips A and moves C to D, while backward moves B back to
    // A and skips D. Either way, a repeated run finishes the job.
    QStringList stuck;
    for (const auto &move : moves) {
        const QString from = InLibrary(runDirectory, forward ? move.first : move.second);
        const QString to = InLibrary(runDirectory, forward ? move.second : move.first);
        if (from.isEmpty() || to.isEmpty())
            continue;
        if (!QFileInfo::exists(from))
            continue; // already where it belongs
        // An existing target is never overwritten; the file is reported as stuck instead.
        if (QFileInfo::exists(to) || !QFile::rename(from, to))
            stuck << QFileInfo(from).fileName();
    }
    return stuck;
}

// For example, ["a", "b"] gives “a”、“b”.
QString Names(const QStringList &names)
{
    return QStringLiteral("“") + names.join(QStringLiteral("”、“")) + QStringLiteral("”");
}

} // namespace

PatientChangeLock::PatientChangeLock(const QString &runDirectory, int timeoutMs)
    : m_lock(std::make_unique<QLockFile>(QDir(runDirectory).filePath(QStringLiteral("病人改动日志.lock"))))
{
    // A change takes well under a second; a lock is stale only when its process is gone.
    m_lock->setStaleLockTime(0);
    // The result of tryLock is not kept; isLocked and error answer for it later.
    m_lock->tryLock(timeoutMs);
}

PatientChangeLock::~PatientChangeLock() = default;

bool PatientChangeLock::isLocked() const
{
    return m_lock->isLocked();
}

// Empty when the lock is held. LockFailedError means another process holds it. Any other error is
// described by the folder's write problem, or by a general "cannot write" text when none is found.
QString PatientChangeLock::refusal() const
{
    if (m_lock->isLocked())
        return {};
    if (m_lock->error() == QLockFile::LockFailedError)
        return QStringLiteral("另一个程序窗口正在修改病人资料，请稍后再试。");
    const QString folder = QFileInfo(m_lock->fileName()).absolutePath();
    const QString problem = FolderWriteProblem(folder);
    return QStringLiteral("程序文件夹“") + QDir::toNativeSeparators(folder) + QStringLiteral("”")
           + (problem.isEmpty() ? QStringLiteral("无法写入") : problem)
           + QStringLiteral("，病人资料现在不能修改。");
}

QString FolderWriteProblem(const QString &folder)
{
    const QStorageInfo storage(folder);
    // Less than 1 MiB free counts as a full disk. An unknown figure (negative) is not counted as
    // full.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < 1024 * 1024)
        return QStringLiteral("所在的磁盘已满");
    if (storage.isReadOnly() || !QFileInfo(folder).isWritable())
        return QStringLiteral("不允许写入");
    return {};
}

QString PatientJournalPath(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(kJournalName);
}

// Each move is stored as a two-element array. QSaveFile writes a temporary file and renames it
// over the journal on commit, so a kill leaves either the previous journal or the new one, plus at
// most a leftover that RemoveLeftoverSaveFiles clears.
bool WritePatientJournal(const QString &runDirectory, const PatientJournal &journal, QString *error)
{
    QJsonObject object;
    object.insert(QStringLiteral("kind"), KindText(journal.kind));
    object.insert(QStringLiteral("oldName"), journal.oldName);
    object.insert(QStringLiteral("oldNumber"), journal.oldNumber);
    object.insert(QStringLiteral("newName"), journal.newName);
    object.insert(QStringLiteral("newNumber"), journal.newNumber);
    QJsonArray moves;
    for (const auto &move : journal.moves)
        moves.append(QJsonArray{move.first, move.second});
    object.insert(QStringLiteral("moves"), moves);
    object.insert(QStringLiteral("createdFile"), journal.createdFile);
    object.insert(QStringLiteral("removedFiles"), QJsonArray::fromStringList(journal.removedFiles));
    const QByteArray data = QJsonDocument(object).toJson();

    QSaveFile file(PatientJournalPath(runDirectory));
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (error) {
        const QString problem = FolderWriteProblem(runDirectory);
        *error = QStringLiteral("改动日志“") + kJournalName + QStringLiteral("”无法写入：")
                 + (problem.isEmpty() ? file.errorString() : QStringLiteral("程序文件夹") + problem)
                 + QStringLiteral("。");
    }
    return false;
}

// Nothing is returned when the file cannot be opened or its kind is not one of the three. Text
// that is not JSON gives an empty object and so no kind. A missing field reads as empty or 0. A
// move with fewer than two entries gets empty names, which InLibrary then skips.
std::optional<PatientJournal> ReadPatientJournal(const QString &runDirectory)
{
    QFile file(PatientJournalPath(runDirectory));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    PatientJournal journal;
    const QString kind = object.value(QStringLiteral("kind")).toString();
    if (kind == KindText(PatientJournal::Kind::Edit))
        journal.kind = PatientJournal::Kind::Edit;
    else if (kind == KindText(PatientJournal::Kind::Registration))
        journal.kind = PatientJournal::Kind::Registration;
    else if (kind == KindText(PatientJournal::Kind::Deletion))
        journal.kind = PatientJournal::Kind::Deletion;
    else
        return std::nullopt;
    journal.oldName = object.value(QStringLiteral("oldName")).toString();
    journal.oldNumber = object.value(QStringLiteral("oldNumber")).toInt();
    journal.newName = object.value(QStringLiteral("newName")).toString();
    journal.newNumber = object.value(QStringLiteral("newNumber")).toInt();
    for (const QJsonValue &move : object.value(QStringLiteral("moves")).toArray()) {
        const QJsonArray pair = move.toArray();
        journal.moves.emplace_back(pair.at(0).toString(), pair.at(1).toString());
    }
    journal.createdFile = object.value(QStringLiteral("createdFile")).toString();
    for (const QJsonValue &name : object.value(QStringLiteral("removedFiles")).toArray())
        journal.removedFiles << name.toString();
    return journal;
}

// True when there was no journal, or when it has been removed.
bool RemovePatientJournal(const QString &runDirectory)
{
    const QString path = PatientJournalPath(runDirectory);
    return !QFileInfo::exists(path) || QFile::remove(path);
}

// With no journal, the default JournalSettlement is returned as it is.
JournalSettlement SettlePatientJournal(const QString &runDirectory, const QString &databasePassword)
{
    JournalSettlement result;
    if (!QFileInfo::exists(PatientJournalPath(runDirectory)))
        return result;
    const std::optional<PatientJournal> journal = ReadPatientJournal(runDirectory);
    if (!journal) {
        // A journal that does not read describes nothing that could be finished.
        RemovePatientJournal(runDirectory);
        return result;
    }

    DbConnection connection;
    // The journal is kept, so a later attempt can finish the change. The database's failure text,
    // when there is one, goes on a new line.
    const auto unreadable = [&] {
        result.settled = false;
        result.report = QStringLiteral("上次对病人的改动没有完成，但数据库 库.mdb 现在无法读取，暂时无法补完。")
                        + (DbFailureMessage(connection).isEmpty() ? QString()
                                                                  : QStringLiteral("\r\n") + DbFailureMessage(connection));
        return result;
    };
    if (DbConnectAccess(connection, QDir(runDirectory).filePath(QStringLiteral("库.mdb")), databasePassword) != 1)
        return unreadable();

    QStringList stuck;
    switch (journal->kind) {
    case PatientJournal::Kind::Edit: {
        // For an edit from 张三/123 to 李四/456, finding the row 李四/456 means the row write was kept,
        // so the files move forward. Not finding it means the write was not kept, so the renames
        // already made are undone.
        const RowState edited = PatientRowState(connection, journal->newName, journal->newNumber);
        if (edited == RowState::Unreadable)
            return unreadable();
        const bool done = edited == RowState::Present;
        stuck = MoveAll(runDirectory, journal->moves, done);
        if (stuck.isEmpty()) {
            result.report = done ? QStringLiteral("上次修改病人“%1”时程序意外中止。病人信息已改为“%2”、住院号%3，"
                                                  "病历文件已全部随之改名。")
                                       .arg(journal->oldName, journal->newName)
                                       .arg(journal->newNumber)
                                 : QStringLiteral("上次修改病人“%1”时程序意外中止，修改没有保存。"
                                                  "已改名的病历文件已恢复原来的名字。")
                                       .arg(journal->oldName);
        }
        break;
    }
    case PatientJournal::Kind::Registration:
    case PatientJournal::Kind::Deletion: {
        // Both remove files that belong with no row: the admission record of a registration whose
        // row was never stored, the records of a patient whose row is gone.
        const bool registration = journal->kind == PatientJournal::Kind::Registration;
        const QString name = registration ? journal->newName : journal->oldName;
        const int number = registration ? journal->newNumber : journal->oldNumber;
        const RowState row = PatientRowState(connection, name, number);
        if (row == RowState::Unreadable)
            return unreadable();
        // A present row means the registration was stored, or the deletion did not remove the row,
        // so no file is deleted; the journal is still removed below.
        if (row == RowState::Present)
            break;
        // A registration deletes only the file it created; a deletion deletes its listed files. A
        // file that is already gone counts as done.
        for (const QString &file : registration ? QStringList{journal->createdFile} : journal->removedFiles) {
            const QString path = InLibrary(runDirectory, file);
            if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path))
                stuck << file;
        }
        if (stuck.isEmpty())
            result.report = registration
                                ? QStringLiteral("上次登记病人“%1”（住院号%2）时程序意外中止，病人没有登记。请重新登记。")
                                      .arg(name)
                                      .arg(number)
                                : QStringLiteral("上次删除病人“%1”时程序意外中止。病人已删除，其余病历文件现已删除。")
                                      .arg(name);
        break;
    }
    }
    // The journal is kept and the result is not settled, so SettleBeforeChange goes on refusing
    // changes until the stuck files can be moved or deleted.
    if (!stuck.isEmpty()) {
        result.settled = false;
        result.report = QStringLiteral("上次对病人“%1”的改动没有完成，病历文件%2现在无法改名或删除。"
                                       "请检查病历库文件夹能否写入，然后重新启动程序。")
                            .arg(journal->kind == PatientJournal::Kind::Registration ? journal->newName
                                                                                       : journal->oldName,
                                 Names(stuck));
        return result;
    }
    // A journal that cannot be removed also leaves the change unsettled, because it would be
    // settled again at the next change.
    if (!RemovePatientJournal(runDirectory)) {
        result.settled = false;
        result.report = QStringLiteral("改动日志“") + kJournalName + QStringLiteral("”无法删除，请检查程序文件夹能否写入。");
    }
    return result;
}

// Empty when settled. Otherwise, the report is followed by a line saying that no patient may be
// changed, registered or deleted until then.
QString SettleBeforeChange(const QString &runDirectory, const QString &databasePassword)
{
    const JournalSettlement settlement = SettlePatientJournal(runDirectory, databasePassword);
    if (settlement.settled)
        return {};
    return settlement.report + QStringLiteral("\r\n在此之前不能再修改、登记或删除病人。");
}

// Removes leftovers named <name>.ewd.XXXXXX from four folders and the journal's own
// <journal>.XXXXXX from the run directory. Only files last changed before writtenBefore are
// removed, so a save still under way is left alone. Returns the names removed.
QStringList RemoveLeftoverSaveFiles(const QString &runDirectory, const QDateTime &writtenBefore)
{
    const auto old = [&](const QDir &dir, const QString &name) {
        return QFileInfo(dir.filePath(name)).lastModified() < writtenBefore;
    };
    // QSaveFile writes <name>.XXXXXX beside the file and renames it over the file at the end.
    static const QRegularExpression leftover(QStringLiteral("^.+\\.ewd\\.[A-Za-z0-9]{6}$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList removed;
    const QDir run(runDirectory);
    for (const char16_t *folder : {u"病历库", u"格式模板", u"模板库", u"病历模板"}) {
        const QDir dir(run.filePath(QString::fromUtf16(folder)));
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            if (leftover.match(name).hasMatch() && old(dir, name) && QFile::remove(dir.filePath(name)))
                removed << name;
        }
    }
    const QRegularExpression journalLeftover(QStringLiteral("^") + QRegularExpression::escape(kJournalName)
                                             + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    for (const QString &name : run.entryList(QDir::Files | QDir::Hidden)) {
        if (journalLeftover.match(name).hasMatch() && old(run, name) && QFile::remove(run.filePath(name)))
            removed << name;
    }
    return removed;
}

void FinishInterruptedChanges(ProgramValues &values, QWidget *parent)
{
    // Temporary files written in the last 30 seconds are kept, since another copy may still be
    // saving them.
    RemoveLeftoverSaveFiles(values.runDirectory, QDateTime::currentDateTime().addSecs(-30));
    // A zero timeout: if another copy holds the lock, nothing is settled now. The next change
    // settles the journal through SettleBeforeChange.
    const PatientChangeLock lock(values.runDirectory, 0);
    if (!lock.isLocked())
        return;
    const QString password = values.settings ? values.settings->databasePassword : QString();
    const JournalSettlement settlement = SettlePatientJournal(values.runDirectory, password);
    // A message is shown only when the settlement has a report to give.
    if (!settlement.report.isEmpty() && values.prompter)
        values.prompter->message(parent, settlement.report);
}

} // namespace corvalen
