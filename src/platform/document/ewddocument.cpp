/*
 * Holds one record: a body, a header and a footer text document, plus bookmarks, pictures kept as
 * their file bytes, pen strokes, page set-up and a watermark. Each editing method first checks the
 * editable flag, then changes its state and calls markModified; changes outside the text also emit
 * decorationChanged. A picture is decoded within a pixel budget shared by the whole record, its
 * bytes are stored under an archive name, and the decoded image is registered under that name in
 * all three text documents. The free functions at the end work on a cursor: alignment codes,
 * find-and-replace, table lines, merged cells, fields and pictures.
 */
#include "ewddocument.h"

#include "ewdformat.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace corvalen::doc {

namespace {

// Reading a picture never allocates more than this, whatever its header claims.
constexpr int MaxPictureSide = 12000;

// Compiled once. Accepts "pictures/" followed by 1 to 80 letters, digits, underscores, dots or
// hyphens, so a name such as "pictures/3.png" matches and no subfolder can be named.
const QRegularExpression &pictureNamePattern()
{
    static const QRegularExpression valid(QStringLiteral("^pictures/[A-Za-z0-9_.-]{1,80}$"));
    return valid;
}

// Decodes a picture whose header promises at most pixelRoom pixels; a null image otherwise. The
// picture is shown turned as its camera recorded it, as the insert command always showed it.
QImage decodePicture(const QByteArray &data, qint64 pixelRoom, QByteArray *format = nullptr)
{
    // reader.size() reads only the header, so both limits are checked before any pixels are
    // allocated. For example, with a pixelRoom of 1,000,000, a header of 2000 × 600 (1,200,000
    // pixels) is refused without decoding.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxPictureSide || size.height() > MaxPictureSide
        || qint64(size.width()) * size.height() > pixelRoom)
        return {};
    // The format is reported only for a picture that passed the header checks.
    if (format)
        *format = reader.format();
    // Turning the image by autoTransform swaps its width and height but keeps their product, so
    // the second check measures the same budget as the first.
    QImage image = reader.read();
    // The header is a claim: what was decoded must keep to it.
    if (image.isNull() || qint64(image.width()) * image.height() > pixelRoom)
        return {};
    return image;
}

// Walks the document block by block and fragment by fragment, adding the resource name of each
// image character. Pictures in any of the three documents count as shown.
void collectImageNames(const QTextDocument *doc, QSet<QString> &names)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names.insert(format.toImageFormat().name());
        }
    }
}

// Returns the fixed default face at the given point size. It is used for the body at 10.5 pt and
// for the header and footer at 9 pt.
QFont defaultFace(double pointSize)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pointSize);
    return font;
}

// The character format to give text that replaces [start, end): that of its first character, so a
// filled placeholder keeps the look of the placeholder. An object (picture, field) lends none of its
// object properties.
QTextCharFormat formatForReplacement(QTextDocument *doc, int start, int end)
{
    // charFormat() gives the format of the character before the cursor. For a non-empty range, the
    // probe therefore steps one character in: for [10, 15) it sits at 11 and reads the character
    // at 10. An empty range reads the character before start.
    QTextCursor probe(doc);
    probe.setPosition(start);
    if (end > start)
        probe.movePosition(QTextCursor::NextCharacter);
    QTextCharFormat format = probe.charFormat();
    // Merging copies every property; clearing the object and image properties afterwards keeps the
    // inserted text from becoming another picture or field.
    if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) {
        QTextCharFormat plain;
        plain.merge(format);
        plain.clearProperty(QTextFormat::ObjectType);
        plain.clearProperty(QTextFormat::ImageName);
        plain.clearProperty(QTextFormat::ImageWidth);
        plain.clearProperty(QTextFormat::ImageHeight);
        plain.clearProperty(QTextFormat::ImageQuality);
        format = plain;
    }
    return format;
}

// Searches depth-first, so a table comes before the tables nested in its cells, and frames that
// are not tables are still searched.
QList<QTextTable *> tablesIn(QTextFrame *frame)
{
    QList<QTextTable *> result;
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            result.append(table);
        result.append(tablesIn(child));
    }
    return result;
}

// Zero-based rows and columns, each with a count.
struct CellBlock {
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
};

// The cells a command acts on: the cell selection, else the cell the cursor is in.
QTextTable *selectedCells(const QTextCursor &cursor, CellBlock &block)
{
    // A cell selection gives its rectangle. Otherwise the cursor's own cell is used with its
    // spans, so a merged cell counts whole. For example, a cell at row 2, column 1 spanning two
    // columns gives {2, 1, 1, 2}.
    QTextTable *table = cursor.currentTable();
    if (!table)
        return nullptr;
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&block.firstRow, &block.rows, &block.firstColumn, &block.columns);
        if (block.rows > 0 && block.columns > 0)
            return table;
    }
    const QTextTableCell cell = table->cellAt(cursor);
    if (!cell.isValid())
        return nullptr;
    block = {cell.row(), cell.rowSpan(), cell.column(), cell.columnSpan()};
    return table;
}

void setCellBorders(QTextCursor &cursor, bool draw)
{
    CellBlock block;
    QTextTable *table = selectedCells(cursor, block);
    if (!table)
        return;
    // The table format change and every cell change go into one edit block, so they undo as a
    // single step.
    QTextCursor edit(cursor);
    edit.beginEditBlock();
    QTextTableFormat tableFormat = table->format();
    // Qt uses a cell's own border only when the table collapses its borders, so collapsing is
    // switched on before the cells are set.
    if (!tableFormat.borderCollapse()) {
        tableFormat.setBorderCollapse(true);
        table->setFormat(tableFormat);
    }
    for (int row = block.firstRow; row < block.firstRow + block.rows; ++row) {
        for (int column = block.firstColumn; column < block.firstColumn + block.columns; ++column) {
            QTextTableCell cell = table->cellAt(row, column);
            if (!cell.isValid() || cell.row() != row || cell.column() != column)
                continue; // a covered position: its merged cell is handled at its own origin
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            if (draw) {
                format.setBorder(1.0);
                format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                format.setBorderBrush(QBrush(Qt::black));
            } else {
                format.setBorder(0.0);
                format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
            }
            cell.setFormat(format);
        }
    }
    edit.endEditBlock();
}

} // namespace

QVariant ArchiveTextDocument::loadResource(int type, const QUrl &)
{
    // Whatever the record shows was registered with addResource from its own archive. A picture it
    // names but does not carry would make Qt's image handler open the name as a file of this
    // machine (relative to the working folder), so it shows a 16-pixel mark instead, as Qt shows
    // a picture it cannot find; without that mark Qt sizes a picture given only a width as
    // millions of pixels tall.
    if (type != QTextDocument::ImageResource)
        return {};
    // Built once on the first call and shared afterwards: a 16 × 16 transparent image with a frame
    // and a cross.
    static const QImage mark = [] {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(0, 0, 15, 15);
        painter.drawLine(3, 3, 12, 12);
        painter.drawLine(12, 3, 3, 12);
        return image;
    }();
    return mark;
}

bool isArchivePictureName(const QString &name)
{
    // The pattern allows dots, so "pictures/.." would match it; the separate check refuses any
    // name containing "..".
    return pictureNamePattern().match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

QPageLayout PageSetup::pageLayout() const
{
    // The margins are read in millimetres, matching marginsMm.
    return QPageLayout(QPageSize(paper), orientation, marginsMm, QPageLayout::Millimeter);
}

EwdDocument::EwdDocument(QObject *parent)
    : QObject(parent)
    , m_body(new ArchiveTextDocument(this))
    , m_header(new ArchiveTextDocument(this))
    , m_footer(new ArchiveTextDocument(this))
{
    // Each text document gets its default face before its contentsChanged is connected.
    m_body->setDefaultFont(defaultFace(10.5));
    m_header->setDefaultFont(defaultFace(9));
    m_footer->setDefaultFont(defaultFace(9));
    for (QTextDocument *doc : {m_body, m_header, m_footer})
        connectText(doc);
}

EwdDocument::~EwdDocument() = default;

void EwdDocument::connectText(QTextDocument *doc)
{
    // Any content change in any of the three documents sets the record's modified flag.
    connect(doc, &QTextDocument::contentsChanged, this, &EwdDocument::markModified);
}

void EwdDocument::clear()
{
    // The bookmarks hold cursors into the body, so they are dropped before the body is cleared.
    m_bookmarks.clear();
    m_pictures.clear();
    m_strokes.clear();
    m_nextPicture = 1;
    // The whole picture budget becomes available again.
    m_picturePixels = 0;
    for (QTextDocument *doc : {m_body, m_header, m_footer}) {
        // Clearing the undo stacks keeps an undo from bringing back the old record.
        doc->clear();
        doc->clearUndoRedoStacks();
    }
    m_body->setDefaultFont(defaultFace(10.5));
    m_header->setDefaultFont(defaultFace(9));
    m_footer->setDefaultFont(defaultFace(9));
    m_pageSetup = PageSetup();
    m_watermark = Watermark();
    // doc->clear() fires contentsChanged, which sets the flag, so setModified(false) must come
    // after it to leave the cleared record unmodified.
    setModified(false);
    Q_EMIT decorationChanged();
    Q_EMIT cleared();
}

void EwdDocument::markModified()
{
    // The signal is emitted only on the change from unmodified to modified; the flag stays set
    // until setModified(false).
    if (m_modified)
        return;
    m_modified = true;
    Q_EMIT modifiedChanged(true);
}

void EwdDocument::setModified(bool modified)
{
    // The flag is pushed into all three text documents even when the record's own flag is
    // unchanged, so they always agree with it.
    for (QTextDocument *doc : {m_body, m_header, m_footer})
        doc->setModified(modified);
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void EwdDocument::setEditable(bool editable)
{
    // Only stores the flag; each editing method checks it itself.
    m_editable = editable;
}

// ---- header and footer

void EwdDocument::setHeaderText(const QString &text, int alignment)
{
    setHeaderFooterText(m_header, text, alignment);
}

void EwdDocument::setFooterText(const QString &text, int alignment)
{
    setHeaderFooterText(m_footer, text, alignment);
}

void EwdDocument::setHeaderFooterText(QTextDocument *doc, const QString &text, int alignment)
{
    if (!m_editable)
        return;
    // "\r\n" and "\r" both become '\n' first. For example, "a\r\nb" gives the lines "a" and "b",
    // and so two paragraphs with the same alignment.
    const QStringList lines = normalizeLineBreaks(text).split(QLatin1Char('\n'));
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // A removed table can leave frames behind; what is left must be one plain block.
    while (!doc->rootFrame()->childFrames().isEmpty()) {
        QTextFrame *frame = doc->rootFrame()->childFrames().constFirst();
        QTextCursor c(doc);
        c.setPosition(frame->firstPosition() - 1);
        c.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    cursor.movePosition(QTextCursor::Start);
    QTextBlockFormat blockFormat;
    setAlignmentCode(blockFormat, alignment);
    cursor.setBlockFormat(blockFormat);
    // Resetting the block and character formats keeps the old text's formatting from carrying over
    // to the new text.
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.setCharFormat(QTextCharFormat());
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(blockFormat, QTextCharFormat());
        cursor.insertText(lines.at(i), QTextCharFormat());
    }
    cursor.endEditBlock();
    markModified();
}

// ---- page set-up and watermark

void EwdDocument::setPageSetup(const PageSetup &setup)
{
    // An unchanged set-up neither marks the record modified nor redraws.
    if (!m_editable || setup == m_pageSetup)
        return;
    m_pageSetup = setup;
    markModified();
    Q_EMIT decorationChanged();
}

void EwdDocument::setWatermark(const Watermark &watermark)
{
    if (!m_editable || watermark == m_watermark)
        return;
    m_watermark = watermark;
    markModified();
    Q_EMIT decorationChanged();
}

void EwdDocument::setWatermarkText(const QString &text)
{
    // Each watermark setter changes one copy field and goes through setWatermark, so the editable
    // and equality checks apply to every setter.
    Watermark w = m_watermark;
    w.text = text;
    setWatermark(w);
}

void EwdDocument::setWatermarkFont(const FontRecord &font)
{
    Watermark w = m_watermark;
    w.font = font;
    setWatermark(w);
}

void EwdDocument::setWatermarkColour(quint32 colour)
{
    Watermark w = m_watermark;
    // Only the low 24 bits are kept: 0xff123456 is stored as 0x123456.
    w.colour = colour & 0xffffff;
    setWatermark(w);
}

void EwdDocument::setWatermarkOption(bool option)
{
    Watermark w = m_watermark;
    w.option = option;
    setWatermark(w);
}

// ---- bookmarks

bool EwdDocument::setBookmark(const QString &name, int start, int end)
{
    if (!m_editable || name.isEmpty())
        return false;
    // The last character is the document's final paragraph separator. For a body of "abc",
    // characterCount is 4, so end may be at most 3.
    const int last = m_body->characterCount() - 1;
    if (start < 0 || end < start || end > last)
        return false;
    Bookmark mark{name, QTextCursor(m_body), QTextCursor(m_body)};
    mark.start.setPosition(start);
    // The start keeps its place when text is inserted at it and the end moves past inserted text,
    // so typing at either edge of the bookmark extends it.
    mark.start.setKeepPositionOnInsert(true);
    mark.end.setPosition(end);
    for (Bookmark &existing : m_bookmarks) {
        // A name that already exists is replaced in place, keeping its position in the list; names
        // therefore stay unique.
        if (existing.name == name) {
            existing = mark;
            markModified();
            return true;
        }
    }
    m_bookmarks.append(mark);
    markModified();
    return true;
}

bool EwdDocument::removeBookmark(const QString &name)
{
    if (!m_editable)
        return false;
    for (qsizetype i = 0; i < m_bookmarks.size(); ++i) {
        if (m_bookmarks.at(i).name == name) {
            m_bookmarks.removeAt(i);
            markModified();
            return true;
        }
    }
    return false;
}

QStringList EwdDocument::bookmarkNames() const
{
    QStringList names;
    for (const Bookmark &mark : m_bookmarks)
        names.append(mark.name);
    return names;
}

TextRange EwdDocument::bookmarkRange(const QString &name) const
{
    for (const Bookmark &mark : m_bookmarks) {
        if (mark.name == name) {
            const int a = mark.start.position();
            const int b = mark.end.position();
            // The positions are ordered, so start is never after end. A name that is not found
            // gives the default range, which bookmarkText treats as invalid.
            return {qMin(a, b), qMax(a, b)};
        }
    }
    return {};
}

QString EwdDocument::bookmarkText(const QString &name) const
{
    const TextRange range = bookmarkRange(name);
    if (!range.isValid())
        return {};
    QTextCursor cursor(m_body);
    cursor.setPosition(range.start);
    cursor.setPosition(range.end, QTextCursor::KeepAnchor);
    // Paragraph breaks in the result are Qt's paragraph separator characters, not '\n'.
    return cursor.selectedText();
}

void EwdDocument::setBookmarkText(const QString &name, const QString &text)
{
    if (!m_editable)
        return;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_bookmarks.size(); ++i) {
        if (m_bookmarks.at(i).name == name) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    const TextRange range = bookmarkRange(name);
    // Where every other bookmark should end up: one that touches the replaced range from before
    // stays before it, one after it moves with the text after it.
    QList<TextRange> others;
    // The positions are recorded before the insert, because inserting moves the cursors by Qt's
    // own rules. They are indexed like m_bookmarks, including the bookmark being filled.
    for (const Bookmark &mark : std::as_const(m_bookmarks))
        others.append({mark.start.position(), mark.end.position()});

    const QString newText = normalizeLineBreaks(text);
    QTextCursor cursor(m_body);
    cursor.setPosition(range.start);
    cursor.setPosition(range.end, QTextCursor::KeepAnchor);
    const QTextCharFormat format = formatForReplacement(m_body, range.start, range.end);
    cursor.beginEditBlock();
    cursor.insertText(newText, format);
    cursor.endEditBlock();
    // Example: replacing [5, 8) with six characters gives newEnd 11 and delta 3.
    const int newEnd = cursor.position();
    const int delta = newEnd - range.end;

    // A bookmark that ends where the filled one starts stays before the new text; one that starts
    // there (and is not a point) follows it; one after it moves with the text after it.
    auto placeStart = [&](int pos, bool point) {
        // Using [5, 8) → newEnd 11: a bookmark starting at 8 or later moves by delta, so [8, 10)
        // becomes [11, 13). One ending at or before 5, such as [2, 5), stays put. A position
        // inside the range falls back to its start.
        if (pos < range.start)
            return pos;
        if (pos == range.start)
            return (!point && range.start == range.end) ? newEnd : range.start;
        if (pos >= range.end)
            return pos + delta;
        return range.start;
    };
    auto placeEnd = [&](int pos) {
        if (pos <= range.start)
            return pos;
        if (pos >= range.end)
            return pos + delta;
        return range.start;
    };
    for (qsizetype i = 0; i < m_bookmarks.size(); ++i) {
        Bookmark &mark = m_bookmarks[i];
        if (i == index) {
            mark.start.setPosition(range.start);
            mark.end.setPosition(newEnd);
        } else {
            const TextRange old = others.at(i);
            const int start = placeStart(old.start, old.start == old.end);
            mark.start.setPosition(start);
            // qMax keeps the end from falling before the start once a bookmark's inside has
            // collapsed.
            mark.end.setPosition(qMax(placeEnd(old.end), start));
        }
    }
    markModified();
}

// ---- tables

QList<QTextTable *> EwdDocument::tables() const
{
    return tablesIn(m_body->rootFrame());
}

QTextTable *EwdDocument::table(const QString &name) const
{
    // Unnamed tables read an empty name, so an empty name would match any of them; it is refused
    // instead.
    if (name.isEmpty())
        return nullptr;
    for (QTextTable *t : tables()) {
        if (t->format().property(TableNameProperty).toString() == name)
            return t;
    }
    return nullptr;
}

QStringList EwdDocument::tableNames() const
{
    QStringList names;
    for (QTextTable *t : tables()) {
        const QString name = t->format().property(TableNameProperty).toString();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void EwdDocument::setTableName(QTextTable *table, const QString &name)
{
    // Only tables in the body can be named; an empty name removes the property.
    if (!m_editable || !table || table->document() != m_body)
        return;
    QTextTableFormat format = table->format();
    if (name.isEmpty())
        format.clearProperty(TableNameProperty);
    else
        format.setProperty(TableNameProperty, name);
    table->setFormat(format);
    markModified();
}

void EwdDocument::setTableCellText(const QString &tableName, int row, int column, const QString &text)
{
    if (!m_editable)
        return;
    QTextTable *t = table(tableName);
    // Row and column are one-based and are checked against the table's size before being converted
    // to the zero-based cellAt.
    if (!t || row < 1 || column < 1 || row > t->rows() || column > t->columns())
        return;
    const QTextTableCell cell = t->cellAt(row - 1, column - 1);
    if (!cell.isValid())
        return;
    const int start = cell.firstPosition();
    const int end = cell.lastPosition();
    // The new text takes the format of the cell's first character, as bookmark filling does.
    const QTextCharFormat format = formatForReplacement(m_body, start, end);
    QTextCursor cursor(m_body);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(normalizeLineBreaks(text), format);
    cursor.endEditBlock();
    markModified();
}

// ---- pictures

void EwdDocument::registerPicture(const QString &name, const QImage &image)
{
    // The picture is registered in all three documents, so the header or footer can show it as
    // well as the body; the name serves as its URL.
    for (QTextDocument *doc : {m_body, m_header, m_footer})
        doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
}

QString EwdDocument::storePicture(const QString &suffix, const QByteArray &bytes, const QImage &image)
{
    QString name;
    // The counter advances on every try, so names taken by loaded pictures are skipped. For
    // example, if m_nextPicture is 3 and "pictures/3.png" exists, "pictures/4.png" is used.
    do {
        name = QStringLiteral("pictures/%1.%2").arg(m_nextPicture++).arg(suffix);
    } while (!pictureData(name).isNull());
    m_pictures.append({name, bytes});
    m_picturePixels += qint64(image.width()) * image.height();
    registerPicture(name, image);
    markModified();
    return name;
}

QString EwdDocument::addPicture(const QImage &image)
{
    // The check subtracts the pixels already used from the limit instead of adding them to the new
    // picture's count. A null image is refused.
    if (!m_editable || image.isNull()
        || qint64(image.width()) * image.height() > MaxPicturePixels - m_picturePixels)
        return {};
    // The picture is stored as PNG bytes encoded here.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return storePicture(QStringLiteral("png"), bytes, image);
}

QString EwdDocument::addPictureFile(const QByteArray &data)
{
    if (!m_editable)
        return {};
    QByteArray format;
    // The original file bytes are kept; only the decoded image counts against the remaining
    // budget.
    const QImage image = decodePicture(data, MaxPicturePixels - m_picturePixels, &format);
    format = format.toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    // The reader's format name becomes the suffix only if it is 1 to 8 lower-case letters or
    // digits. For example, "JPEG" becomes "jpeg" and is stored as "pictures/N.jpg".
    if (image.isNull() || !plain.match(QString::fromLatin1(format)).hasMatch())
        return {};
    return storePicture(QString::fromLatin1(format == "jpeg" ? QByteArray("jpg") : format), data, image);
}

bool EwdDocument::addPictureData(const QString &name, const QByteArray &data)
{
    // Used with a given archive name: the name must match the archive pattern and must not be
    // stored yet, or the call returns false.
    if (!m_editable || !isArchivePictureName(name) || !pictureData(name).isNull())
        return false;
    const QImage image = decodePicture(data, MaxPicturePixels - m_picturePixels);
    if (image.isNull())
        return false;
    m_pictures.append({name, data});
    m_picturePixels += qint64(image.width()) * image.height();
    registerPicture(name, image);
    markModified();
    return true;
}

QStringList EwdDocument::pictureNames() const
{
    QStringList names;
    for (const auto &entry : m_pictures)
        names.append(entry.first);
    return names;
}

QStringList EwdDocument::usedPictureNames() const
{
    QSet<QString> shown;
    for (const QTextDocument *doc : {static_cast<QTextDocument *>(m_body), static_cast<QTextDocument *>(m_header),
                                     static_cast<QTextDocument *>(m_footer)})
        collectImageNames(doc, shown);
    QStringList names;
    // The result follows the stored order. A name shown in the text but not stored is left out.
    for (const auto &entry : m_pictures) {
        if (shown.contains(entry.first))
            names.append(entry.first);
    }
    return names;
}

QByteArray EwdDocument::pictureData(const QString &name) const
{
    for (const auto &entry : m_pictures) {
        if (entry.first == name)
            return entry.second;
    }
    return {};
}

QImage EwdDocument::picture(const QString &name) const
{
    // Decodes afresh on every call, against the whole budget rather than what remains.
    return decodePicture(pictureData(name), MaxPicturePixels);
}

// ---- pen strokes

void EwdDocument::addStroke(const PenStroke &stroke)
{
    // A stroke on a negative page or without points is ignored.
    if (!m_editable || stroke.page < 0 || stroke.pointsMm.isEmpty())
        return;
    m_strokes.append(stroke);
    markModified();
    Q_EMIT decorationChanged();
}

void EwdDocument::setStrokes(const QList<PenStroke> &strokes)
{
    if (!m_editable || strokes == m_strokes)
        return;
    m_strokes = strokes;
    markModified();
    Q_EMIT decorationChanged();
}

// ---- free operations

void setAlignmentCode(QTextBlockFormat &format, int code)
{
    Qt::Alignment alignment;
    switch (code) {
    case AlignLeftCode: alignment = Qt::AlignLeft; break;
    case AlignCentreCode: alignment = Qt::AlignHCenter; break;
    case AlignRightCode: alignment = Qt::AlignRight; break;
    case AlignJustifyCode:
    case AlignDistributedCode: alignment = Qt::AlignJustify; break;
    // An unknown code leaves the format untouched.
    default: return;
    }
    format.setAlignment(alignment);
    // Distributed is justified alignment plus the record's own property. Every other code clears
    // that property, so switching away from distributed works.
    if (code == AlignDistributedCode)
        format.setProperty(DistributedAlignmentProperty, true);
    else
        format.clearProperty(DistributedAlignmentProperty);
}

int alignmentCode(const QTextBlockFormat &format)
{
    // The property is checked first because a distributed block also carries AlignJustify. With no
    // horizontal bit, or a left or leading one, the result is left.
    if (format.boolProperty(DistributedAlignmentProperty))
        return AlignDistributedCode;
    const Qt::Alignment h = format.alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignJustify)
        return AlignJustifyCode;
    if (h & Qt::AlignHCenter)
        return AlignCentreCode;
    if (h & (Qt::AlignRight | Qt::AlignTrailing))
        return AlignRightCode;
    return AlignLeftCode;
}

void applyAlignment(QTextCursor &cursor, int code)
{
    // The check treats the codes as a continuous range from AlignLeftCode to AlignDistributedCode.
    if (code < AlignLeftCode || code > AlignDistributedCode || cursor.isNull())
        return;
    QTextDocument *doc = cursor.document();
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    QTextCursor edit(cursor);
    edit.beginEditBlock();
    // Every block from the one holding the selection start through the one holding its end is
    // changed; without a selection only the cursor's block is. Each block keeps its other
    // properties.
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        setAlignmentCode(format, code);
        QTextCursor c(block);
        c.setBlockFormat(format);
        if (block == last)
            break;
    }
    edit.endEditBlock();
}

int replaceText(EwdDocument &doc, const QString &search, const QString &replacement)
{
    // Matching is always case-sensitive and covers the body, header and footer.
    if (search.isEmpty() || !doc.isEditable())
        return 0;
    // A replacement that would take the record past its limits is not made: it stays savable.
    if (ewdLimitAfterReplace(doc, search, replacement) != EwdLimit::None)
        return 0;
    const QString newText = normalizeLineBreaks(replacement);
    int count = 0;
    for (QTextDocument *text : {doc.body(), doc.header(), doc.footer()}) {
        QTextCursor found(text);
        QTextCursor edit(text);
        bool editing = false;
        while (true) {
            // Searching starts from the previous cursor, which sits after the inserted text, so a
            // replacement that contains the search text is not matched again. For example, "ab" →
            // "abab" does not loop.
            found = text->find(search, found, QTextDocument::FindCaseSensitively);
            if (found.isNull())
                break;
            // An edit block is opened only at a document's first match, so a document without
            // matches gets no empty undo step.
            if (!editing) {
                edit.beginEditBlock();
                editing = true;
            }
            // Each replacement takes the format of its own match's first character.
            const QTextCharFormat format = formatForReplacement(text, found.selectionStart(), found.selectionEnd());
            found.insertText(newText, format);
            ++count;
        }
        if (editing)
            edit.endEditBlock();
    }
    return count;
}

QTextTableFormat standardTableFormat(int columns)
{
    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setBorder(1.0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QBrush(Qt::black));
    format.setCellSpacing(0);
    format.setCellPadding(2);
    // The table fills the full width, and each column gets an equal share: with 3 columns, 33.33%
    // each. With zero or fewer columns, no column widths are set.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    if (columns > 0) {
        QList<QTextLength> widths;
        for (int i = 0; i < columns; ++i)
            widths.append(QTextLength(QTextLength::PercentageLength, 100.0 / columns));
        format.setColumnWidthConstraints(widths);
    }
    return format;
}

void drawTableLines(QTextCursor &cursor)
{
    setCellBorders(cursor, true);
}

void eraseTableLines(QTextCursor &cursor)
{
    setCellBorders(cursor, false);
}

void mergeCells(QTextCursor &cursor)
{
    QTextTable *table = cursor.currentTable();
    if (!table || !cursor.hasComplexSelection())
        return;
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    cursor.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    // At least two cells must be selected; a single cell is left alone.
    if (rows * columns < 2)
        return;
    QTextCursor edit(cursor);
    edit.beginEditBlock();
    table->mergeCells(firstRow, firstColumn, rows, columns);
    edit.endEditBlock();
}

void insertPageNumberField(QTextCursor &cursor)
{
    if (cursor.isNull())
        return;
    // Selection start is passed as both ends, so the field takes the format of the character
    // before it, with any object properties removed, before the page number type is set. The
    // inserted character replaces any selection.
    QTextCharFormat format = formatForReplacement(cursor.document(), cursor.selectionStart(), cursor.selectionStart());
    format.setObjectType(PageNumberObjectType);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

void insertPicture(QTextCursor &cursor, const QString &name, const QSizeF &sizePt)
{
    if (cursor.isNull() || name.isEmpty())
        return;
    QTextImageFormat format;
    format.setName(name);
    // Only a positive width or height is set; a side of zero leaves that side to Qt.
    if (sizePt.width() > 0)
        format.setWidth(sizePt.width());
    if (sizePt.height() > 0)
        format.setHeight(sizePt.height());
    cursor.insertImage(format);
}

QString normalizeLineBreaks(const QString &text)
{
    // Text without '\r' is returned unchanged.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    // "\r\n" is replaced first so it becomes one break, not two. For example, "a\r\nb\rc" becomes
    // "a\nb\nc".
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

} // namespace corvalen::doc
