#include "recoverycopy.h"

#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace corvalen {

namespace {

const QString kCopyNotWritten = QStringLiteral("恢复副本无法写入，修改仍只在屏幕上。");

} // namespace

QString RecoveryCopyPath(const QString &file)
{
    if (file.isEmpty())
        return {};
    return file + kRecoveryCopySuffix;
}

bool RecoveryCopyExists(const QString &file)
{
    const QString copy = RecoveryCopyPath(file);
    return !copy.isEmpty() && QFileInfo(copy).isFile();
}

RecoveryWrite WriteRecoveryCopy(const QString &file, const doc::EwdDocument &document)
{
    const QString copy = RecoveryCopyPath(file);
    if (copy.isEmpty())
        return {false, kCopyNotWritten};
    const QByteArray data = doc::ewdData(document);
    if (data.isEmpty())
        return {false, kCopyNotWritten};
    // Written beside the file under its own name and renamed into place, so that an end during the
    // write leaves the earlier copy (or none), never a part of one, and the record as it was.
    QSaveFile out(copy);
    if (!out.open(QIODevice::WriteOnly))
        return {false, kCopyNotWritten};
    // A patient's record: the ward's account alone reads it, whatever the umask.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancelWriting();
        out.commit();
        return {false, kCopyNotWritten};
    }
    if (out.write(data) != data.size() || !out.flush() || out.size() != data.size()) {
        out.cancelWriting();
        out.commit();
        return {false, kCopyNotWritten};
    }
    if (!out.commit())
        return {false, kCopyNotWritten};
    return {true, {}};
}

bool RemoveRecoveryCopy(const QString &file)
{
    const QString copy = RecoveryCopyPath(file);
    if (copy.isEmpty() || !QFileInfo::exists(copy))
        return true;
    return QFile::remove(copy);
}

QString RecoveryOfferText(RecoveredKind kind, const QDateTime &written)
{
    const QString what = kind == RecoveredKind::Record ? QStringLiteral("病历") : QStringLiteral("格式模板");
    return QStringLiteral("此") + what + QStringLiteral("有一份恢复副本：程序于")
           + written.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QStringLiteral("结束时，修改尚未保存。")
           + QStringLiteral("\r\n\r\n恢复：显示恢复副本的内容，保存后替换原") + what + QStringLiteral("。")
           + QStringLiteral("\r\n放弃：删除恢复副本，显示原") + what + QStringLiteral("。");
}

namespace {

/**
 * Shows the copy's text in the component. The component opens .ewd files by name and takes the
 * shown name from it, so the copy is handed over under the file's own name from a private folder.
 */
bool ShowCopy(const QString &file, doc::DocumentComponent &component, Prompter *prompter,
              QWidget *parent)
{
    const QTemporaryDir folder;
    const QString handed = folder.isValid() ? QDir(folder.path()).filePath(QFileInfo(file).fileName())
                                            : QString();
    if (handed.isEmpty() || !QFile::copy(RecoveryCopyPath(file), handed)) {
        if (prompter)
            prompter->message(parent, QStringLiteral("恢复副本无法读取，已保留。"));
        return false;
    }
    if (!component.DocOpenFileIfReadable(handed))
        return false;
    component.DocSetModified(true);
    return true;
}

} // namespace

RecoveryChoice OfferRecoveryCopy(const QString &file, RecoveredKind kind,
                                 doc::DocumentComponent &component, Prompter *prompter,
                                 QWidget *parent)
{
    if (!RecoveryCopyExists(file) || !prompter)
        return RecoveryChoice::NoCopy;
    const QDateTime written = QFileInfo(RecoveryCopyPath(file)).lastModified();
    switch (prompter->message(parent, RecoveryOfferText(kind, written), {}, Prompter::Icon::Question,
                              Prompter::Buttons::RestoreDiscard)) {
    case Prompter::Answer::Restore:
        return ShowCopy(file, component, prompter, parent) ? RecoveryChoice::Restored
                                                           : RecoveryChoice::Undecided;
    case Prompter::Answer::Discard:
        if (!RemoveRecoveryCopy(file)) {
            prompter->message(parent, QStringLiteral("恢复副本无法删除，下次显示时仍会提示。"));
            return RecoveryChoice::Undecided;
        }
        return RecoveryChoice::Discarded;
    default:
        return RecoveryChoice::Undecided;
    }
}

} // namespace corvalen
