#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

class QWidget;

namespace corvalen::doc {
class DocumentComponent;
class EwdDocument;
} // namespace corvalen::doc

namespace corvalen {

class Prompter;

/**
 * Recovery copies: what a record or format template held when the session ended before it was
 * saved. The copy lies beside its file, named by the file's whole name followed by ".恢复"
 * (李明1001病程记录.ewd.恢复), so no listing of records, templates or the record library (which all
 * take names ending in ".ewd") ever shows it. It is written atomically with mode 0600 and never
 * over the file itself; it goes when the doctor restores and then saves or discards, or gives it up.
 */

inline constexpr QStringView kRecoveryCopySuffix = u".恢复";

/** The recovery copy of `file`; empty for an empty `file`. */
QString RecoveryCopyPath(const QString &file);
bool RecoveryCopyExists(const QString &file);

/** What became of a write; on failure `error` holds a Chinese text and any earlier copy is intact. */
struct RecoveryWrite {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

/** Writes the document as the recovery copy of `file`. `file` itself is never opened. */
RecoveryWrite WriteRecoveryCopy(const QString &file, const doc::EwdDocument &document);

/** Removes the recovery copy of `file`, if any; false only when one is left behind. */
bool RemoveRecoveryCopy(const QString &file);

/** How the shown document is named in the offer. */
enum class RecoveredKind { Record, FormatTemplate };

/** The question that offers a recovery copy written at `written` (local time). */
QString RecoveryOfferText(RecoveredKind kind, const QDateTime &written);

enum class RecoveryChoice { Restored, Discarded, Undecided, NoCopy };

/**
 * OfferRecoveryCopy: when `file` has a recovery copy, the doctor is told so (恢复 / 放弃, question
 * icon). 恢复 shows the copy's text in the component in place of the file's, marked modified, so that
 * 保存 writes it over the file and leaving asks as for any typed change; the copy stays until then.
 * 放弃 removes the copy and leaves the component showing the file. A box that goes unanswered (the
 * program ended meanwhile) keeps the copy for the next time. A copy that cannot be read is told by
 * the component and kept.
 */
RecoveryChoice OfferRecoveryCopy(const QString &file, RecoveredKind kind,
                                 doc::DocumentComponent &component, Prompter *prompter,
                                 QWidget *parent);

} // namespace corvalen
