#pragma once

#include <QString>
#include <QTextDocument>

class QMimeData;
class QTextCursor;

namespace corvalen::doc {

class EwdDocument;
enum class EwdLimit;

/**
 * Edits that could take a record past the limits its file is read with (a paste, an insertion, a
 * replace-all) are checked before they are made, so that the record always stays savable: one
 * that would break a limit is not made, and the returned message says which limit and what to do.
 * An empty message: the edit was made as asked.
 */

/**
 * Inserts what a paste or a drop carries at the cursor, as Qt's text control reads it (Markdown,
 * Qt's own rich text, HTML, else plain text), in place of the selection. HTML beyond what the
 * reader parses (tags, style sheets, nesting, table grids) is pasted as its text only, and the
 * message says so; a paste beyond the record's limits is not made.
 */
QString insertMimeDataChecked(EwdDocument &doc, QTextCursor &cursor, const QMimeData *source);
/** Inserts plain text (line breaks become paragraphs) at the cursor in one edit block. */
QString insertTextChecked(EwdDocument &doc, QTextCursor &cursor, const QString &text);
/** The message of a replace-all that would take the record past a limit; empty if it may be made. */
QString replaceAllRefusal(const EwdDocument &doc, const QTextDocument *text, const QString &search,
                          const QString &replacement, QTextDocument::FindFlags flags);

} // namespace corvalen::doc
