#pragma once

#include "programvalues.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextTableFormat>

class QTextTable;

namespace corvalen::doc {

/** Format properties and object types that the model and the page view share. */
enum EwdTextProperty {
    /** QTextTableFormat, QString: the name a template gives a table (`DocSetTableCellText`). */
    TableNameProperty = QTextFormat::UserProperty + 1,
    /**
     * QTextBlockFormat, bool: distributed alignment (code 4). The block's alignment is also
     * Qt::AlignJustify; the page layout justifies every line of such a block, the last one too.
     */
    DistributedAlignmentProperty = QTextFormat::UserProperty + 2,
};

/**
 * Object type of a page-number field: an inline object (QChar::ObjectReplacementCharacter with a
 * QTextCharFormat whose objectType() is this) in the body, header or footer. It shows the number of
 * the page it is drawn on; the page view registers the QTextObjectInterface that draws it.
 */
constexpr int PageNumberObjectType = QTextFormat::UserObject + 1;

/**
 * A text document of a record: it shows only the pictures its EwdDocument registered, and a mark
 * for any other. Qt would otherwise read an image name it does not know as a file or URL of this
 * machine, so a crafted record could show (and print, and save) any local picture.
 */
class ArchiveTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

/** Whether a picture name is one the archive can hold: "pictures/" and a plain file name. */
bool isArchivePictureName(const QString &name);

/**
 * Decoded pixels of all pictures of one document together: ARGB, 4 bytes each, so at most 128 MB,
 * and within the time a record may take to open.
 */
constexpr qint64 MaxPicturePixels = 32LL * 1000 * 1000;

/** Paper, orientation and margins. All lengths in millimetres. */
struct PageSetup {
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{31.8, 25.4, 31.8, 25.4}; ///< left, top, right, bottom
    double headerDistanceMm = 15.0;              ///< paper top edge to the header's first line
    double footerDistanceMm = 17.5;              ///< paper bottom edge to the footer's last line
    QPageLayout pageLayout() const;
    bool operator==(const PageSetup &) const = default;
};

/** The watermark drawn on every page; an empty text means no watermark. */
struct Watermark {
    QString text;
    FontRecord font;
    quint32 colour = 0; ///< blue × 65536 + green × 256 + red
    bool option = false;
    QColor qcolor() const { return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff); }
    bool operator==(const Watermark &) const = default;
};

/** A pen stroke drawn over a page. Points in millimetres from the paper's top-left corner. */
struct PenStroke {
    int page = 0; ///< 0-based page index
    QList<QPointF> pointsMm;
    QColor colour = Qt::black;
    double widthMm = 0.5;
    bool operator==(const PenStroke &) const = default;
};

/** Character positions in body(); start <= end. An invalid range has start == -1. */
struct TextRange {
    int start = -1;
    int end = -1;
    bool isValid() const { return start >= 0; }
    bool operator==(const TextRange &) const = default;
};

/**
 * One record document: body, page header and page footer (each a rich QTextDocument owned by this
 * object; the three pointers stay the same for its whole life, loading refills them), page set-up,
 * watermark, bookmarks, named tables, pictures and pen strokes.
 *
 * Bookmarks are ranges of the body held by two QTextCursors, so they follow their text when the user
 * edits around them. Tables are named through TableNameProperty in their table format, so a name
 * travels with its table. Pictures are QTextImageFormat names ("pictures/<n>.png") resolved to image
 * bytes the document owns and registers as resources of all three text documents.
 *
 * Fill operations (setHeaderText, setBookmarkText, setTableCellText, replaceText) each run in one edit
 * block, so one undo reverts one fill; one that finds no table, cell, bookmark or search text leaves
 * the document unchanged. While editable() is false they and every other setter change nothing;
 * loading is still allowed (it replaces the document, it does not edit it). The editable flag is a
 * state of the component, not of the file: it is neither saved nor reset by loading.
 */
class EwdDocument : public QObject {
    Q_OBJECT
public:
    explicit EwdDocument(QObject *parent = nullptr);
    ~EwdDocument() override;

    QTextDocument *body() const { return m_body; }
    QTextDocument *header() const { return m_header; }
    QTextDocument *footer() const { return m_footer; }

    /** Empties body, header, footer and every other part; resets page set-up; clears undo. */
    void clear();

    // page header and footer
    /** Character 13 (alone or followed by 10) or 10 starts a new line; alignment codes as applyAlignment. */
    void setHeaderText(const QString &text, int alignment);
    void setFooterText(const QString &text, int alignment);

    // page set-up and watermark
    PageSetup pageSetup() const { return m_pageSetup; }
    void setPageSetup(const PageSetup &setup);
    Watermark watermark() const { return m_watermark; }
    void setWatermark(const Watermark &watermark);
    void setWatermarkText(const QString &text);
    void setWatermarkFont(const FontRecord &font);
    void setWatermarkColour(quint32 colour);
    void setWatermarkOption(bool option);

    // bookmarks (names compared exactly)
    /** Names or re-places a bookmark over [start, end] of the body; false if out of range. */
    bool setBookmark(const QString &name, int start, int end);
    bool removeBookmark(const QString &name);
    /** In the order they were added. */
    QStringList bookmarkNames() const;
    TextRange bookmarkRange(const QString &name) const;
    QString bookmarkText(const QString &name) const;
    /** Replaces the bookmark's text; the bookmark then spans the new text. */
    void setBookmarkText(const QString &name, const QString &text);

    // named tables
    /** Tables of the body in document order. */
    QList<QTextTable *> tables() const;
    QTextTable *table(const QString &name) const;
    QStringList tableNames() const;
    void setTableName(QTextTable *table, const QString &name);
    /** Row and column counted from 1; a position covered by a merged cell addresses that cell. */
    void setTableCellText(const QString &tableName, int row, int column, const QString &text);

    // pictures
    /** Embeds the image (as PNG) and returns its resource name, for a QTextImageFormat. */
    QString addPicture(const QImage &image);
    /**
     * Embeds a picture file's bytes as they are (a JPEG stays the same JPEG) under a new name
     * "pictures/<n>.<its format>"; empty if they are no picture or the pictures would be too large.
     */
    QString addPictureFile(const QByteArray &data);
    /**
     * Embeds encoded image bytes under a new name "pictures/…"; false if the name is taken, they are
     * not an image, or all pictures together would decode to more than MaxPicturePixels.
     */
    bool addPictureData(const QString &name, const QByteArray &data);
    /** Every picture held, also those the text no longer shows (undo may bring them back). */
    QStringList pictureNames() const;
    /** The pictures that body, header or footer show, in the order they were added: what is saved. */
    QStringList usedPictureNames() const;
    QByteArray pictureData(const QString &name) const;
    QImage picture(const QString &name) const;

    // pen strokes
    QList<PenStroke> strokes() const { return m_strokes; }
    void addStroke(const PenStroke &stroke);
    void setStrokes(const QList<PenStroke> &strokes);

    // flags
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

Q_SIGNALS:
    void modifiedChanged(bool modified);
    /** Page set-up, watermark or pen strokes changed: pages must be drawn again. */
    void decorationChanged();
    /** clear() emptied the document: it is no longer the file it was read from. */
    void cleared();

private:
    struct Bookmark {
        QString name;
        QTextCursor start; // keeps its place when text is inserted there
        QTextCursor end;
    };
    void setHeaderFooterText(QTextDocument *doc, const QString &text, int alignment);
    void markModified();
    void registerPicture(const QString &name, const QImage &image);
    QString storePicture(const QString &suffix, const QByteArray &bytes, const QImage &image);
    void connectText(QTextDocument *doc);
    ArchiveTextDocument *m_body;
    ArchiveTextDocument *m_header;
    ArchiveTextDocument *m_footer;
    PageSetup m_pageSetup;
    Watermark m_watermark;
    QList<Bookmark> m_bookmarks;
    QList<QPair<QString, QByteArray>> m_pictures;
    QList<PenStroke> m_strokes;
    int m_nextPicture = 1;
    qint64 m_picturePixels = 0;
    bool m_modified = false;
    bool m_editable = true;
};

/** Alignment codes of DocSetAlignment: 0 left, 1 centred, 2 right, 3 justified, 4 distributed. */
enum AlignmentCode { AlignLeftCode = 0, AlignCentreCode = 1, AlignRightCode = 2, AlignJustifyCode = 3,
                     AlignDistributedCode = 4 };

/** Sets the alignment of every block the cursor touches, in one edit block; unknown codes do nothing. */
void applyAlignment(QTextCursor &cursor, int code);
/** The block format change applyAlignment makes, for callers building blocks themselves. */
void setAlignmentCode(QTextBlockFormat &format, int code);
int alignmentCode(const QTextBlockFormat &format);

/**
 * Replaces every occurrence (case-sensitive) of search in body (table cells included), header and
 * footer, keeping the found text's character format; one edit block per text document. Returns the
 * number replaced. An empty search text, a read-only document or a replacement that would take the
 * record past the limits it is read with (ewdLimitAfterReplace) replaces nothing.
 */
int replaceText(EwdDocument &doc, const QString &search, const QString &replacement);

/**
 * The format of a new table: one-point solid grid with collapsed borders (so that the cell borders
 * drawTableLines / eraseTableLines set are honoured), full width, equal columns.
 */
QTextTableFormat standardTableFormat(int columns);

/** Table lines on the cells of the cursor's cell selection (or its own cell): all four sides. */
void drawTableLines(QTextCursor &cursor);
/** Sets every side of those cells to an explicit "no border". */
void eraseTableLines(QTextCursor &cursor);
/** Merges the selected cells into one; does nothing without a selection of several cells. */
void mergeCells(QTextCursor &cursor);

/** Inserts a page-number field at the cursor, with the cursor's character format. */
void insertPageNumberField(QTextCursor &cursor);
/** Inserts an embedded picture; size in the text layout's units (empty = the image's own size). */
void insertPicture(QTextCursor &cursor, const QString &name, const QSizeF &sizePt = {});

/** CR LF, lone CR and LF all become a paragraph break as QTextCursor::insertText makes it. */
QString normalizeLineBreaks(const QString &text);

} // namespace corvalen::doc
