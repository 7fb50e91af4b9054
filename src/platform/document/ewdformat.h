#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <QTextDocument>

class QTextCursor;

namespace corvalen::doc {

class EwdDocument;

/** Outcome of reading a file into a document: on failure error holds a Chinese text for the user. */
struct LoadResult {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

/** Outcome of writing a document; on failure the file at the path is as it was before. */
struct SaveResult {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

/** The version this program writes; files of a higher major version are refused. */
constexpr int EwdFormatVersion = 1;
inline constexpr char EwdMimeType[] = "application/x-corvalen-ewd";

/** Messages of the reader and writer, shown to the user as they stand. */
namespace ewdtext {
inline const QString damaged = QStringLiteral("文件已损坏，无法打开。");
inline const QString foreign = QStringLiteral("不是病历文件，无法打开。");
inline const QString missing = QStringLiteral("文件不存在，无法打开。");
inline const QString tooLarge = QStringLiteral("文件过大，无法打开。");
inline const QString tooNew = QStringLiteral("文件由较新的版本保存，无法打开。");
inline const QString saveFailed = QStringLiteral("文件保存失败，原文件没有改动。");
inline const QString pasteTrimmed = QStringLiteral("粘贴的网页格式过于复杂，已只粘贴其中的文字。");
inline const QString pasteWithoutStyles = QStringLiteral("粘贴的网页样式表过大，已去掉网页的样式粘贴。");
} // namespace ewdtext

/**
 * The .ewd file format: a ZIP archive described in docs/ewd-format.md. Reading checks everything and
 * caps sizes; it never trusts the file. A failed read leaves the document empty (clear()) and
 * returns the reason; a successful one replaces the whole document and clears its modified flag and
 * undo history. Writing is atomic (QSaveFile) and clears the modified flag on success.
 */
LoadResult loadEwdFile(const QString &path, EwdDocument &doc);
LoadResult loadEwdData(const QByteArray &data, EwdDocument &doc);
SaveResult saveEwdFile(const QString &path, EwdDocument &doc);
/** The bytes saveEwdFile writes. */
QByteArray ewdData(const EwdDocument &doc);

/**
 * The reader's limits a text can break, each told to the user by name (ewdLimitText). A record within
 * all of them opens again as it was saved.
 */
enum class EwdLimit {
    None,
    Nesting,    ///< frames and tables nested more than 10 deep
    TableSize,  ///< a table of more than 5000 rows or 256 columns
    TableCells, ///< more table cells in all than the layout bears
    Layout,     ///< what laying the text out costs (characters, paragraphs, pictures, cells, formats)
    Pages,      ///< the pages the text lays out as (line heights, margins, padding, font sizes)
    Size,       ///< a part of the file larger than the reader reads
};

/** The limit as the user is told it: "一份病历的内容容量" and the like, to follow "超出了". */
QString ewdLimitText(EwdLimit limit);
/** The message of an open a limit refused. */
QString ewdOpenRefusedText(EwdLimit limit);
/** The message of a save a limit refused: which limit, and what to do. */
QString ewdSaveRefusedText(EwdLimit limit);

/** Which of the reader's limits the document breaks as it stands; None when it keeps them all. */
EwdLimit ewdLimitBroken(const EwdDocument &doc);
/**
 * Which limit the document would break if `insert` (a text document of its own, never laid out)
 * took the place of the cursor's selection: the pasted or inserted text counts with the tables
 * around the cursor. Errs on the side of refusing near the limits, never lets a text past them.
 */
EwdLimit ewdLimitAfterInsert(const EwdDocument &doc, const QTextCursor &at, const QTextDocument &insert);
/**
 * Which limit the document would break if every `search` found with `flags` became `replacement`:
 * in the text `only` (one of the document's three), or in all three.
 */
EwdLimit ewdLimitAfterReplace(const EwdDocument &doc, const QString &search, const QString &replacement,
                              QTextDocument::FindFlags flags = QTextDocument::FindCaseSensitively,
                              const QTextDocument *only = nullptr);
/**
 * Whether HTML keeps within what the reader parses (tags, style sheets, element nesting, table
 * grids), checked from its tags before Qt's HTML reader sees it.
 */
bool htmlWithinEwdLimits(const QString &html);

/**
 * Whether a text stays within what the reader accepts: frames and tables nested at most 10 deep,
 * tables of at most 5000 rows and 256 columns, and what its layout costs (characters, paragraphs and
 * their lengths, picture heights, table cells and their nesting) within the reader's budget, so that
 * any file the reader opens lays out in about a second (docs/ewd-format.md). The document's three
 * texts share one budget; the writer refuses a document that fails it rather than write a file that
 * would not open again.
 */
bool withinEwdLimits(const QTextDocument *doc);
bool withinEwdLimits(const EwdDocument &doc);
/** Whether a plain text (lines separated by \n) stays within that budget, as the body of a document. */
bool plainTextWithinEwdLimits(QStringView text);

/**
 * Replaces an empty text document's content by Qt rich-text HTML, checked against the limits before
 * the document sees any of it (so it is never laid out when it breaks them); false, leaving it
 * partly filled, if it breaks them.
 */
bool readHtmlText(QTextDocument *target, const QString &html);

/** A ZIP archive's entries (name, bytes) in order, within the reader's limits; for tools and tests. */
using EwdEntries = QList<QPair<QString, QByteArray>>;
EwdEntries ewdArchiveEntries(const QByteArray &data);
/** A ZIP archive of the entries, deflated, names in UTF-8; empty if it cannot be made. */
QByteArray makeEwdArchive(const EwdEntries &entries);

/** Limits the reader enforces (bytes). */
constexpr qint64 EwdMaxFileSize = 256LL * 1024 * 1024;
constexpr qint64 EwdMaxEntrySize = 128LL * 1024 * 1024;
constexpr qint64 EwdMaxTotalSize = 512LL * 1024 * 1024;
constexpr int EwdMaxEntries = 4096;

} // namespace corvalen::doc
