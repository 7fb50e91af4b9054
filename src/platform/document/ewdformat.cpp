#include "ewdformat.h"

#include "ewddocument.h"
#include "pagerenderer.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <QtGui/private/qtextdocument_p.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace corvalen::doc {

namespace {

// Entry names inside the archive.
const QString MimeEntry = QStringLiteral("mimetype");
const QString DocumentEntry = QStringLiteral("document.json");
const QString BodyEntry = QStringLiteral("body.json");
const QString HeaderEntry = QStringLiteral("header.json");
const QString FooterEntry = QStringLiteral("footer.json");
const QString BodyHtmlEntry = QStringLiteral("content.html");
const QString HeaderHtmlEntry = QStringLiteral("header.html");
const QString FooterHtmlEntry = QStringLiteral("footer.html");

constexpr double MaxLength = 1.0e5;

// Structural limits of the reader, far above any record a ward writes (the shipped templates nest
// tables two deep; a record of 5 000 pages of the templates' text costs about half of MaxLayoutWork).
constexpr int MaxDepth = 10;
constexpr int MaxTableRows = 5000;
constexpr int MaxTableColumns = 256;
constexpr int MaxTableCells = 100000; // as many as MaxLayoutWork allows
// The JSON texts of the three parts. Qt's JSON parser keeps about 25 bytes a value, and a value can
// be as short as "0,": the values are counted before it runs. A record of 5 000 pages writes about
// 30 MB and 3 million values in its body.
constexpr qint64 MaxTextEntrySize = 64LL * 1024 * 1024;
constexpr qint64 MaxJsonValues = 8000000;
// The HTML copies, read only when the JSON is missing, and Qt's rich text parsed from HTML: its
// reader keeps about 650 bytes a tag; a tag can be as short as "<p>".
constexpr qint64 MaxHtmlEntrySize = 8LL * 1024 * 1024;
constexpr qsizetype MaxHtmlTags = 200000;
// Qt's own formats carry a few dozen properties; it keeps them in a list it searches on every
// insertion, so a format of 200 000 took 14 s to build.
constexpr qsizetype MaxFormatProperties = 256;

// What the three texts of a file cost Qt's layout, in units of about 0.3 µs: a character 1, a
// paragraph 16 more and the square of its length over 4096 (a run without a break opportunity is
// searched again for every line), each line it breaks into 4, each property of its formats 1, a
// table cell 200; and everything inside a table counts twice for each table around it, as Qt lays
// nested cells out twice over for their column widths. Measured in the page view: 1 000 000
// characters in short lines 0.3 s, one unbreakable paragraph of 100 000 characters 0.5 s, 100 000
// empty paragraphs 0.4 s, a table of 20 000 cells 1.2 s, tables nested 12 deep 0.19 s (15 deep, 5 s).
// Pictures count their height in pixels: pages of pictures lay out as pages of text do, and a few
// hundred pictures a hundred thousand pixels tall overflow Qt's fixed-point layout and never finish.
// MaxLayoutWork holds a record of 10 000 pages of the templates' text; the worst file within it
// lays out in the time such a record takes.
constexpr qint64 MaxLayoutWork = 30000000;
constexpr qint64 LineWork = 4;

// The pages the texts lay out as, reckoned from the formats before any layout: every line at the
// height its font, line-height rule and the widest character of its paragraph give it, wrapped in
// the room its margins, indents, cell padding and spacing leave, with the margins, padding and
// borders of paragraphs, frames, tables and cells around. A file of absurd values (margins or line
// heights of 100 000 points, cells padded by as much, a 1638-point font that sets every character
// on a line of its own) would lay out as tens of thousands of blank pages, and past about 33
// million points Qt's fixed-point layout overflows and shows nothing: MaxPages bounds the reckoning.
constexpr double MaxPages = 15000;
constexpr double MaxExtent = 12.0e6; // points: well inside Qt's fixed-point range whatever the paper
constexpr double IndentWidth = 40;   // Qt's indent step, in layout units

class LayoutBudget {
public:
    /** setup: the page set-up the texts are laid out in (the body's width and height). */
    explicit LayoutBudget(const PageSetup &setup = PageSetup())
    {
        const PageGeometry geometry = PageGeometry::fromSetup(setup);
        m_width = geometry.body.width();
        m_pageHeight = std::max(36.0, geometry.body.height());
        m_maxExtent = std::min(MaxExtent, MaxPages * m_pageHeight);
    }
    double width() const { return m_width; }
    double pageHeight() const { return m_pageHeight; }

    bool addWork(qint64 work, int tables)
    {
        m_work += work << tables;
        return m_work <= MaxLayoutWork || fail(EwdLimit::Layout);
    }
    bool addTable(qint64 rows, qint64 columns, int tables)
    {
        m_cells += rows * columns;
        if (m_cells > MaxTableCells)
            return fail(EwdLimit::TableCells);
        return addWork(200 * rows * columns, tables);
    }
    /** The height a text adds to the pages, in points. */
    bool addExtent(double points)
    {
        m_extent += points;
        return m_extent <= m_maxExtent || fail(EwdLimit::Pages);
    }
    bool fail(EwdLimit limit)
    {
        if (m_broken == EwdLimit::None)
            m_broken = limit;
        return false;
    }
    EwdLimit broken() const { return m_broken; }

private:
    double m_width = 0;
    double m_pageHeight = 0;
    double m_maxExtent = MaxExtent;
    qint64 m_work = 0;
    qint64 m_cells = 0;
    double m_extent = 0;
    EwdLimit m_broken = EwdLimit::None;
};

// The height a picture takes in the layout, as Qt's image handler sizes it: the format's own height,
// else its width times the picture's aspect, else the picture's (a missing one shows a 16-pixel mark).
qint64 pictureHeight(const QTextCharFormat &format, const QTextDocument *resources)
{
    if (!format.isImageFormat())
        return 0;
    const QTextImageFormat image = format.toImageFormat();
    const double height = image.height();
    if (height > 0)
        return qint64(std::min(height, MaxLength));
    const QImage picture = resources->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    const QSize size = picture.isNull() ? QSize(16, 16) : picture.size();
    const double width = image.width();
    if (width > 0)
        return qint64(std::min(width * size.height() / std::max(1, size.width()), MaxLength));
    return size.height();
}

// The values of a JSON text, counted from its commas, colons and brackets outside strings: at most
// one more than those. Counted before Qt's parser builds them.
qint64 jsonValueCount(QByteArrayView json)
{
    qint64 count = 1;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char ch = json[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == ',' || ch == ':' || ch == '[' || ch == '{') {
            ++count;
        }
    }
    return count;
}

double defaultSizeOf(const QTextDocument *doc)
{
    const QFont font = doc->defaultFont();
    return font.pointSizeF() > 0 ? font.pointSizeF() : std::max(1, font.pixelSize());
}

// One paragraph as the budget sees it, gathered from its runs before or after they are in a text.
class BlockShape {
public:
    BlockShape(const QTextBlockFormat &format, double defaultSize) : m_format(format), m_defaultSize(defaultSize)
    {
        m_size = defaultSize;
        m_advance = defaultSize;
    }
    /** A run of `length` characters in `format`; pictureHeight in pixels for each of them. */
    void addRun(const QTextCharFormat &format, qint64 length, qint64 pictureHeight)
    {
        m_length += length;
        m_pictures += pictureHeight * length;
        m_properties += format.propertyCount();
        addFont(format);
    }
    /** The paragraph's own character format sizes its empty line. */
    void addFont(const QTextCharFormat &format)
    {
        double size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : m_defaultSize;
        if (format.hasProperty(QTextFormat::FontPixelSize))
            size = std::max(size, double(format.intProperty(QTextFormat::FontPixelSize))); // a pixel is a point here
        // Qt scales HTML's font size steps by up to 2.4.
        static constexpr double steps[] = {1.0, 1.2, 1.5, 2.0, 2.4};
        size *= steps[std::clamp(format.intProperty(QTextFormat::FontSizeAdjustment), 0, 4)];
        double advance = size;
        if (const int stretch = format.intProperty(QTextFormat::FontStretch); stretch > 100)
            advance *= stretch / 100.0;
        if (format.hasProperty(QTextFormat::FontLetterSpacing)) {
            const double spacing = format.doubleProperty(QTextFormat::FontLetterSpacing);
            if (format.intProperty(QTextFormat::FontLetterSpacingType) == QFont::AbsoluteSpacing)
                advance += std::max(0.0, spacing);
            else
                advance *= std::max(100.0, spacing) / 100.0;
        }
        advance += std::max(0.0, format.doubleProperty(QTextFormat::FontWordSpacing));
        m_size = std::max(m_size, size);
        m_advance = std::max(m_advance, advance);
    }

    /** Counts the paragraph: its work, and its height in a column `width` points wide. */
    bool count(LayoutBudget &budget, int tables, double width, double &extent) const
    {
        const qint64 length = m_length + 1; // and its paragraph break
        const double room = width - std::max(0.0, m_format.leftMargin()) - std::max(0.0, m_format.rightMargin())
            - IndentWidth * std::max(0, m_format.indent()) - std::abs(m_format.textIndent());
        // A character wider than the room takes a line of its own; otherwise the widest character
        // of the paragraph sets how many fit on a line.
        const qint64 lines = m_length == 0 ? 1
            : room < m_advance                ? length
                                               : std::min<qint64>(length, 1 + qint64(double(m_length) * m_advance / room));
        if (!budget.addWork(16 + length + length * length / 4096 + m_pictures + LineWork * lines + m_properties, tables))
            return false;
        const double page = budget.pageHeight();
        // Qt starts a line or a margin that does not fit on a page on the next one.
        auto onPages = [page](double height) { return height > page ? height + page : height; };
        extent += onPages(std::max(0.0, m_format.topMargin())) + onPages(std::max(0.0, m_format.bottomMargin()))
            + double(lines) * onPages(lineHeight()) + onPages(m_pictures * 0.75); // pictures in CSS pixels
        return true;
    }

private:
    double lineHeight() const
    {
        const double natural = 1.5 * m_size;
        const double value = std::max(0.0, m_format.lineHeight());
        switch (m_format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight: return natural * value / 100;
        case QTextBlockFormat::FixedHeight: return value;
        case QTextBlockFormat::MinimumHeight: return std::max(value, natural);
        case QTextBlockFormat::LineDistanceHeight: return natural + value;
        default: return natural;
        }
    }

    QTextBlockFormat m_format;
    double m_defaultSize;
    double m_size;
    double m_advance;
    qint64 m_length = 0;
    qint64 m_pictures = 0;
    qint64 m_properties = 0;
};

// The room and the height a frame's own format takes: margins, padding and border on each side,
// and a fixed width or height it may ask for.
struct FrameBox {
    double inner;  // the width left for its content
    double around; // the height its format adds above and below its content
    double minimum; // a fixed height it asks for
};
FrameBox frameBox(const QTextFrameFormat &format, double width)
{
    const double border = std::max(0.0, format.border()), padding = std::max(0.0, format.padding());
    double outer = width;
    if (format.width().type() == QTextLength::FixedLength)
        outer = std::min(outer, std::max(0.0, format.width().rawValue()));
    const double inner = outer - std::max(0.0, format.leftMargin()) - std::max(0.0, format.rightMargin()) - 2 * (border + padding);
    const double around = std::max(0.0, format.topMargin()) + std::max(0.0, format.bottomMargin()) + 2 * (border + padding);
    const double minimum = format.height().type() == QTextLength::FixedLength ? std::max(0.0, format.height().rawValue()) : 0.0;
    return {inner, around, minimum};
}

// A table's column width and the height each row adds beside its cells' content.
struct TableBox {
    FrameBox frame;
    double column;
    double row;
};
TableBox tableBox(const QTextTableFormat &format, int columns, double width)
{
    const FrameBox frame = frameBox(format, width);
    const double spacing = std::max(0.0, format.cellSpacing()), padding = std::max(0.0, format.cellPadding());
    const double column = (frame.inner - spacing * (columns + 1)) / std::max(1, columns) - 2 * padding;
    return {frame, column, spacing + 2 * padding + 2 * std::max(0.0, format.border())};
}

// A cell's own padding: its room and the height it adds.
void cellPadding(const QTextTableCellFormat &format, double &column, double &height)
{
    column -= std::max(0.0, format.leftPadding()) + std::max(0.0, format.rightPadding());
    height += std::max(0.0, format.topPadding()) + std::max(0.0, format.bottomPadding());
}

constexpr int MaxStrokePoints = 100000;
constexpr int MaxStrokes = 100000;

// Each text document is written as a list of its formats and a tree of items: a block is
// {"b": block format, "c": block char format, "r": [text, char format, ...], "l": list}, a table
// {"table": format, "rows", "cols", "cells": [{"r","c","rs","cs","f","items"}]}, another frame
// {"frame": format, "items"}. Formats are referred to by their place in "formats".

// ---- format properties

QJsonValue encodeLength(const QTextLength &length)
{
    return QJsonArray{int(length.type()), length.rawValue()};
}

QJsonValue encodeProperty(const QVariant &value)
{
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Bool: return QJsonArray{QStringLiteral("b"), value.toBool()};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QJsonArray{QStringLiteral("i"), value.toLongLong()};
    case QMetaType::Double:
    case QMetaType::Float: return QJsonArray{QStringLiteral("d"), value.toDouble()};
    case QMetaType::QString: return QJsonArray{QStringLiteral("s"), value.toString()};
    case QMetaType::QStringList: return QJsonArray{QStringLiteral("l"), QJsonArray::fromStringList(value.toStringList())};
    case QMetaType::QColor: return QJsonArray{QStringLiteral("c"), value.value<QColor>().name(QColor::HexArgb)};
    case QMetaType::QBrush: {
        const QBrush brush = value.value<QBrush>();
        Qt::BrushStyle style = brush.style();
        if (style > Qt::DiagCrossPattern)
            style = Qt::SolidPattern; // gradients and textures are kept as their colour
        return QJsonArray{QStringLiteral("br"), int(style), brush.color().name(QColor::HexArgb)};
    }
    case QMetaType::QPen: {
        const QPen pen = value.value<QPen>();
        return QJsonArray{QStringLiteral("pn"), int(pen.style()), pen.widthF(), pen.color().name(QColor::HexArgb),
                          int(pen.capStyle()), int(pen.joinStyle())};
    }
    default: break;
    }
    if (type.id() == QMetaType::QVariantList) {
        // How QTextFormat keeps column widths and tab positions.
        QJsonArray items;
        for (const QVariant &item : value.toList()) {
            const QJsonValue encoded = encodeProperty(item);
            if (encoded.isUndefined())
                return {};
            items.append(encoded);
        }
        return QJsonArray{QStringLiteral("vl"), items};
    }
    if (type == QMetaType::fromType<QTextOption::Tab>()) {
        const QTextOption::Tab tab = value.value<QTextOption::Tab>();
        return QJsonArray{QStringLiteral("tab"), QJsonArray{tab.position, int(tab.type), QString(tab.delimiter)}};
    }
    if (type == QMetaType::fromType<QTextLength>())
        return QJsonArray{QStringLiteral("len"), encodeLength(value.value<QTextLength>())};
    if (type == QMetaType::fromType<QList<QTextLength>>()) {
        QJsonArray lengths;
        for (const QTextLength &length : value.value<QList<QTextLength>>())
            lengths.append(encodeLength(length));
        return QJsonArray{QStringLiteral("lens"), lengths};
    }
    if (type == QMetaType::fromType<QList<QTextOption::Tab>>()) {
        QJsonArray tabs;
        for (const QTextOption::Tab &tab : value.value<QList<QTextOption::Tab>>())
            tabs.append(QJsonArray{tab.position, int(tab.type), QString(tab.delimiter)});
        return QJsonArray{QStringLiteral("tabs"), tabs};
    }
    return {};
}

double finite(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    return std::clamp(value, -MaxLength, MaxLength);
}

std::optional<QColor> decodeColour(const QJsonValue &value)
{
    const QColor colour = QColor::fromString(value.toString());
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

std::optional<QTextLength> decodeLength(const QJsonValue &value)
{
    const QJsonArray a = value.toArray();
    if (a.size() != 2)
        return std::nullopt;
    const int type = a.at(0).toInt(-1);
    if (type < QTextLength::VariableLength || type > QTextLength::PercentageLength)
        return std::nullopt;
    return QTextLength(QTextLength::Type(type), finite(a.at(1).toDouble()));
}

std::optional<QTextOption::Tab> decodeTab(const QJsonValue &value)
{
    const QJsonArray t = value.toArray();
    const int type = t.size() == 3 ? t.at(1).toInt(-1) : -1;
    if (type < QTextOption::LeftTab || type > QTextOption::DelimiterTab)
        return std::nullopt;
    const QString delimiter = t.at(2).toString();
    return QTextOption::Tab(finite(t.at(0).toDouble()), QTextOption::TabType(type),
                            delimiter.isEmpty() ? QChar() : delimiter.at(0));
}

std::optional<QVariant> decodeProperty(int key, const QJsonValue &value, int depth = 0)
{
    const QJsonArray a = value.toArray();
    if (a.size() < 2)
        return std::nullopt;
    const QString tag = a.at(0).toString();
    const QJsonValue v = a.at(1);
    if (tag == QLatin1String("b") && v.isBool())
        return QVariant(v.toBool());
    if (tag == QLatin1String("i") && v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::abs(d) > 1.0e9)
            return std::nullopt;
        return QVariant(int(d));
    }
    if (tag == QLatin1String("d") && v.isDouble()) {
        double d = finite(v.toDouble());
        if (key == QTextFormat::FontPointSize)
            d = std::clamp(d, 1.0, 1638.0);
        return QVariant(d);
    }
    if (tag == QLatin1String("s") && v.isString())
        return QVariant(v.toString());
    if (tag == QLatin1String("l") && v.isArray()) {
        QStringList list;
        for (const QJsonValue &item : v.toArray())
            list.append(item.toString());
        return QVariant(list);
    }
    if (tag == QLatin1String("c")) {
        if (auto colour = decodeColour(v))
            return QVariant(*colour);
        return std::nullopt;
    }
    if (tag == QLatin1String("br") && a.size() == 3) {
        const int style = v.toInt(-1);
        auto colour = decodeColour(a.at(2));
        if (style < Qt::NoBrush || style > Qt::DiagCrossPattern || !colour)
            return std::nullopt;
        return QVariant(QBrush(*colour, Qt::BrushStyle(style)));
    }
    if (tag == QLatin1String("pn") && a.size() == 6) {
        const int style = v.toInt(-1);
        auto colour = decodeColour(a.at(3));
        const int cap = a.at(4).toInt(-1);
        const int join = a.at(5).toInt(-1);
        if (style < Qt::NoPen || style > Qt::DashDotDotLine || !colour
            || (cap != Qt::FlatCap && cap != Qt::SquareCap && cap != Qt::RoundCap)
            || (join != Qt::MiterJoin && join != Qt::BevelJoin && join != Qt::RoundJoin && join != Qt::SvgMiterJoin))
            return std::nullopt;
        QPen pen(QBrush(*colour), std::clamp(finite(a.at(2).toDouble()), 0.0, 1000.0), Qt::PenStyle(style),
                 Qt::PenCapStyle(cap), Qt::PenJoinStyle(join));
        return QVariant(pen);
    }
    if (tag == QLatin1String("vl") && v.isArray() && depth == 0) {
        const QJsonArray items = v.toArray();
        if (items.size() > 1000)
            return std::nullopt;
        QVariantList list;
        for (const QJsonValue &item : items) {
            auto decoded = decodeProperty(key, item, depth + 1);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (tag == QLatin1String("tab")) {
        if (auto tab = decodeTab(v))
            return QVariant::fromValue(*tab);
        return std::nullopt;
    }
    if (tag == QLatin1String("len")) {
        if (auto length = decodeLength(v))
            return QVariant::fromValue(*length);
        return std::nullopt;
    }
    if (tag == QLatin1String("lens") && v.isArray()) {
        QList<QTextLength> lengths;
        const QJsonArray items = v.toArray();
        if (items.size() > MaxTableColumns)
            return std::nullopt;
        for (const QJsonValue &item : items) {
            auto length = decodeLength(item);
            if (!length)
                return std::nullopt;
            lengths.append(*length);
        }
        return QVariant::fromValue(lengths);
    }
    if (tag == QLatin1String("tabs") && v.isArray()) {
        QList<QTextOption::Tab> tabs;
        const QJsonArray items = v.toArray();
        if (items.size() > 1000)
            return std::nullopt;
        for (const QJsonValue &item : items) {
            auto tab = decodeTab(item);
            if (!tab)
                return std::nullopt;
            tabs.append(*tab);
        }
        return QVariant::fromValue(tabs);
    }
    return std::nullopt;
}

// Enumerations and counts among the properties: Qt looks some of them up in tables (the HTML writer
// names border styles by index), so a value out of range is dropped, never passed on.
struct PropertyRange {
    int key;
    int min;
    int max;
};
constexpr PropertyRange propertyRanges[] = {
    {QTextFormat::CssFloat, 0, 2},
    {QTextFormat::LayoutDirection, 0, 2},
    {QTextFormat::BlockIndent, 0, 100},
    {QTextFormat::LineHeightType, 0, 4},
    {QTextFormat::HeadingLevel, 0, 6},
    {QTextFormat::BlockQuoteLevel, 0, 100},
    {QTextFormat::BlockMarker, 0, 2},
    {QTextFormat::FontCapitalization, 0, 4},
    {QTextFormat::FontStyleHint, 0, 8},
    {QTextFormat::FontStyleStrategy, 0, 0xffff},
    {QTextFormat::FontHintingPreference, 0, 3},
    {QTextFormat::FontLetterSpacingType, 0, 1},
    {QTextFormat::OldFontLetterSpacingType, 0, 1},
    {QTextFormat::FontStretch, 0, 4000},
    {QTextFormat::OldFontStretch, 0, 4000},
    {QTextFormat::FontSizeAdjustment, -5, 5},
    {QTextFormat::FontWeight, 1, 1000},
    {QTextFormat::FontPixelSize, 1, 2000},
    {QTextFormat::TextVerticalAlignment, 0, 8},
    {QTextFormat::TextUnderlineStyle, 0, 7},
    {QTextFormat::ListStyle, -8, 0},
    {QTextFormat::ListIndent, 0, 100},
    {QTextFormat::FrameBorderStyle, 0, QTextFrameFormat::BorderStyle_Outset},
    {QTextFormat::PageBreakPolicy, 0, 0x111},
    {QTextFormat::TableColumns, 0, MaxTableColumns},
    {QTextFormat::TableHeaderRowCount, 0, MaxTableRows},
    {QTextFormat::TableCellRowSpan, 1, MaxTableRows},
    {QTextFormat::TableCellColumnSpan, 1, MaxTableColumns},
    {QTextFormat::TableCellTopBorderStyle, 0, QTextFrameFormat::BorderStyle_Outset},
    {QTextFormat::TableCellBottomBorderStyle, 0, QTextFrameFormat::BorderStyle_Outset},
    {QTextFormat::TableCellLeftBorderStyle, 0, QTextFrameFormat::BorderStyle_Outset},
    {QTextFormat::TableCellRightBorderStyle, 0, QTextFrameFormat::BorderStyle_Outset},
};

bool inRange(int key, const QVariant &value)
{
    for (const PropertyRange &range : propertyRanges) {
        if (range.key == key) {
            if (value.metaType().id() != QMetaType::Int)
                return false;
            const int v = value.toInt();
            return v >= range.min && v <= range.max;
        }
    }
    return true;
}

QJsonObject encodeFormat(const QTextFormat &format)
{
    QJsonObject properties;
    const QMap<int, QVariant> map = format.properties();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() == QTextFormat::ObjectIndex)
            continue; // a link to a live object; the structure carries it instead
        const QJsonValue value = encodeProperty(it.value());
        if (!value.isUndefined())
            properties.insert(QString::number(it.key()), value);
    }
    return QJsonObject{{QStringLiteral("t"), format.type()}, {QStringLiteral("p"), properties}};
}

// nullopt for a format of more properties than Qt's own formats carry.
std::optional<QTextFormat> decodeFormat(const QJsonObject &object)
{
    int type = object.value(QStringLiteral("t")).toInt(QTextFormat::InvalidFormat);
    if (type != QTextFormat::BlockFormat && type != QTextFormat::CharFormat && type != QTextFormat::ListFormat
        && type != QTextFormat::FrameFormat)
        type = QTextFormat::InvalidFormat;
    QTextFormat format(type);
    const QJsonObject properties = object.value(QStringLiteral("p")).toObject();
    if (properties.size() > MaxFormatProperties)
        return std::nullopt;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        bool isNumber = false;
        const int key = it.key().toInt(&isNumber);
        if (!isNumber || key == QTextFormat::ObjectIndex || key < 0)
            continue;
        if (auto value = decodeProperty(key, it.value()); value && inRange(key, *value))
            format.setProperty(key, *value);
    }
    return format;
}

// ---- writing a text document

// Written as JSON text directly: a record's structure has tens of thousands of items, and building
// them as QJsonObjects first costs more than Qt's own HTML writer. Only the few formats go through
// QJsonDocument.
class StructureWriter {
public:
    explicit StructureWriter(const QTextDocument *doc)
        : m_doc(doc), m_all(doc->allFormats()), m_refs(m_all.size(), -1), m_utf8(QStringConverter::Utf8)
    {
    }

    QByteArray write()
    {
        QByteArray items;
        items.reserve(m_doc->characterCount() * 2 + 1024);
        frameItems(items, m_doc->rootFrame()->begin());
        const int root = formatRef(m_doc->rootFrame()->formatIndex());

        QByteArray out;
        out.reserve(items.size() + m_formats.size() * 200 + 512);
        out += "{\"chars\":" + QByteArray::number(m_doc->characterCount());
        const QFont font = m_doc->defaultFont();
        const QJsonObject fontObject{{QStringLiteral("families"), QJsonArray::fromStringList(font.families())},
                                     {QStringLiteral("size"), font.pointSizeF()},
                                     {QStringLiteral("weight"), int(font.weight())},
                                     {QStringLiteral("italic"), font.italic()}};
        out += ",\"defaultFont\":" + QJsonDocument(fontObject).toJson(QJsonDocument::Compact);
        out += ",\"formats\":[";
        for (qsizetype i = 0; i < m_formats.size(); ++i) {
            if (i > 0)
                out += ',';
            out += QJsonDocument(m_formats.at(i)).toJson(QJsonDocument::Compact);
        }
        out += "],\"items\":";
        out += items;
        out += ",\"lists\":[";
        for (qsizetype i = 0; i < m_listFormats.size(); ++i) {
            if (i > 0)
                out += ',';
            out += QByteArray::number(m_listFormats.at(i));
        }
        out += "],\"margin\":" + QByteArray::number(m_doc->documentMargin(), 'g', QLocale::FloatingPointShortest);
        out += ",\"root\":" + QByteArray::number(root) + '}';
        return out;
    }

private:
    void string(QByteArray &out, const QString &text)
    {
        out += '"';
        bool plain = true;
        for (QChar ch : text) {
            if (ch.unicode() < 0x20 || ch == QLatin1Char('"') || ch == QLatin1Char('\\')) {
                plain = false;
                break;
            }
        }
        if (plain) {
            // Straight into the output, without a temporary per fragment.
            const qsizetype used = out.size();
            out.resize(used + text.size() * 3);
            char *end = m_utf8.appendToBuffer(out.data() + used, text);
            out.truncate(end - out.constData());
        } else {
            for (char ch : text.toUtf8()) {
                const auto byte = static_cast<unsigned char>(ch);
                if (ch == '"' || ch == '\\') {
                    out += '\\';
                    out += ch;
                } else if (byte < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 15];
                } else {
                    out += ch;
                }
            }
        }
        out += '"';
    }

    static void key(QByteArray &out, const char *name, int value)
    {
        out += '"';
        out += name;
        out += "\":";
        out += QByteArray::number(value);
    }

    int formatRef(int index)
    {
        const bool known = index >= 0 && index < m_all.size();
        if (known && m_refs.at(index) >= 0)
            return m_refs.at(index);
        const int ref = int(m_formats.size());
        QTextFormat format = known ? m_all.at(index) : QTextFormat();
        // A picture that is not the archive's own (pasted HTML naming a file of this machine) shows
        // nothing; it is written as what it shows, never as a name the reader would refuse.
        if (format.hasProperty(QTextFormat::ImageName) && !isArchivePictureName(format.stringProperty(QTextFormat::ImageName)))
            format.clearProperty(QTextFormat::ImageName);
        m_formats.append(encodeFormat(format));
        if (known)
            m_refs[index] = ref;
        return ref;
    }

    int listRef(QTextList *list)
    {
        auto it = m_lists.constFind(list);
        if (it != m_lists.constEnd())
            return *it;
        const int ref = int(m_listFormats.size());
        m_listFormats.append(formatRef(list->formatIndex()));
        m_lists.insert(list, ref);
        return ref;
    }

    void frameItems(QByteArray &out, QTextFrame::iterator it)
    {
        out += '[';
        bool first = true;
        for (; !it.atEnd(); ++it) {
            if (!first)
                out += ',';
            first = false;
            if (QTextFrame *frame = it.currentFrame())
                frameItem(out, frame);
            else
                blockItem(out, it.currentBlock());
        }
        out += ']';
    }

    void blockItem(QByteArray &out, const QTextBlock &block)
    {
        out += '{';
        key(out, "b", formatRef(block.blockFormatIndex()));
        out += ',';
        key(out, "c", formatRef(block.charFormatIndex()));
        if (QTextList *list = block.textList()) {
            out += ',';
            key(out, "l", listRef(list));
        }
        bool first = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            out += first ? ",\"r\":[" : ",";
            first = false;
            string(out, fragment.text());
            out += ',' + QByteArray::number(formatRef(fragment.charFormatIndex()));
        }
        if (!first)
            out += ']';
        out += '}';
    }

    void frameItem(QByteArray &out, QTextFrame *frame)
    {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table) {
            out += '{';
            key(out, "frame", formatRef(frame->formatIndex()));
            out += ",\"items\":";
            frameItems(out, frame->begin());
            out += '}';
            return;
        }
        out += '{';
        key(out, "table", formatRef(table->formatIndex()));
        out += ',';
        key(out, "rows", table->rows());
        out += ',';
        key(out, "cols", table->columns());
        out += ",\"cells\":[";
        bool first = true;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (!cell.isValid() || cell.row() != row || cell.column() != column)
                    continue;
                if (!first)
                    out += ',';
                first = false;
                out += '{';
                key(out, "r", row);
                out += ',';
                key(out, "c", column);
                if (cell.rowSpan() > 1) {
                    out += ',';
                    key(out, "rs", cell.rowSpan());
                }
                if (cell.columnSpan() > 1) {
                    out += ',';
                    key(out, "cs", cell.columnSpan());
                }
                out += ',';
                key(out, "f", formatRef(cell.tableCellFormatIndex()));
                out += ",\"items\":";
                frameItems(out, cell.begin());
                out += '}';
            }
        }
        out += "]}";
    }

    const QTextDocument *m_doc;
    const QList<QTextFormat> m_all;
    QList<int> m_refs; // by format index: its place in "formats", or -1
    QStringEncoder m_utf8;
    QHash<QTextList *, int> m_lists;
    QList<QJsonObject> m_formats;
    QList<int> m_listFormats;
};

// ---- reading a text document

class StructureReader {
public:
    StructureReader(QTextDocument *doc, LayoutBudget &budget) : m_doc(doc), m_budget(budget) {}

    bool read(const QJsonObject &object)
    {
        qint64 properties = 0;
        for (const QJsonValue &value : object.value(QStringLiteral("formats")).toArray()) {
            const std::optional<QTextFormat> format = decodeFormat(value.toObject());
            if (!format)
                return false;
            properties += format->propertyCount();
            m_formats.append(*format);
        }
        if (!m_budget.addWork(properties, 0))
            return false;
        for (const QJsonValue &value : object.value(QStringLiteral("lists")).toArray()) {
            const QTextFormat format = formatAt(value);
            if (!format.isListFormat())
                return false;
            m_listFormats.append(format.toListFormat());
        }
        m_lists.resize(m_listFormats.size(), nullptr);

        const QJsonObject font = object.value(QStringLiteral("defaultFont")).toObject();
        if (!font.isEmpty()) {
            QFont f;
            QStringList families;
            for (const QJsonValue &v : font.value(QStringLiteral("families")).toArray())
                families.append(v.toString());
            if (!families.isEmpty())
                f.setFamilies(families);
            f.setPointSizeF(std::clamp(finite(font.value(QStringLiteral("size")).toDouble(10.5)), 1.0, 1638.0));
            f.setWeight(QFont::Weight(std::clamp(font.value(QStringLiteral("weight")).toInt(400), 1, 1000)));
            f.setItalic(font.value(QStringLiteral("italic")).toBool());
            m_doc->setDefaultFont(f);
        }
        m_defaultSize = defaultSizeOf(m_doc);
        // A text laid out in pages (on the page renderer's device) takes the renderer's margin, none:
        // the file's (4 in a file written without the page layout, as the format templates are)
        // would lay the whole text out twice, now and again when the renderer restores its own.
        // A text read apart from the page view (a scratch read) has no layout, and must not be given
        // one: Qt's plain layout, without a page width, would lay the text out at every edit.
        QAbstractTextDocumentLayout *layout = QTextDocumentPrivate::get(m_doc)->layout();
        const bool paged = layout && dynamic_cast<const PointsDevice *>(layout->paintDevice());
        m_doc->setDocumentMargin(paged ? 0.0 : std::clamp(finite(object.value(QStringLiteral("margin")).toDouble(4)), 0.0, 1000.0));

        const QTextFormat root = formatAt(object.value(QStringLiteral("root")));
        if (root.isFrameFormat()) {
            QTextFrameFormat frameFormat = root.toFrameFormat();
            frameFormat.clearProperty(QTextFormat::ObjectType);
            m_doc->rootFrame()->setFrameFormat(frameFormat);
        }
        QTextCursor cursor(m_doc);
        // One edit block for the whole text: a document shown in the page view is laid out once,
        // at the end, instead of after every inserted piece.
        cursor.beginEditBlock();
        double extent = 0;
        const bool itemsRead = readItems(cursor, object.value(QStringLiteral("items")).toArray(), 0, 0,
                                         m_budget.width(), extent)
            && m_budget.addExtent(extent);
        if (!itemsRead) {
            // What was built up to the fault is never laid out: a table may be half made.
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
        }
        cursor.endEditBlock();
        if (!itemsRead)
            return false;
        return object.value(QStringLiteral("chars")).toInt(-1) == m_doc->characterCount();
    }

private:
    QTextFormat formatAt(const QJsonValue &ref) const
    {
        const int index = ref.toInt(-1);
        if (!ref.isDouble() || index < 0 || index >= m_formats.size())
            return {};
        return m_formats.at(index);
    }

    // A frame's content starts and ends with a block and never has two frames side by side: Qt
    // keeps a block on either side of each frame.
    // depth counts the frames around the items, tables the tables among them.
    bool readItems(QTextCursor &cursor, const QJsonArray &items, int depth, int tables, double width, double &extent,
                   bool inCell = false)
    {
        if (depth > MaxDepth)
            return m_budget.fail(EwdLimit::Nesting);
        if (items.isEmpty())
            return false;
        bool previousIsFrame = true; // the first block is the one the frame already has
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonObject item = items.at(i).toObject();
            const bool isFrame = item.contains(QStringLiteral("table")) || item.contains(QStringLiteral("frame"));
            if (!isFrame) {
                // The char format of a cell's first block is the cell's own (one character holds
                // both); the cell's entry has set it, spans included, and must not be overridden.
                if (!readBlock(cursor, item, !previousIsFrame, inCell && i == 0, tables, width, extent))
                    return false;
                previousIsFrame = false;
                // The pages are counted as the text goes, so a text of absurd heights stops early.
                if (depth == 0 && !m_budget.addExtent(std::exchange(extent, 0.0)))
                    return false;
                continue;
            }
            if (previousIsFrame || i == items.size() - 1)
                return false;
            QTextFrame *frame = item.contains(QStringLiteral("table")) ? readTable(cursor, item, depth, tables, width, extent)
                                                                     : readFrame(cursor, item, depth, tables, width, extent);
            if (!frame)
                return false;
            cursor.setPosition(frame->lastPosition() + 1);
            previousIsFrame = true;
            if (depth == 0 && !m_budget.addExtent(std::exchange(extent, 0.0)))
                return false;
        }
        return true;
    }

    bool readBlock(QTextCursor &cursor, const QJsonObject &item, bool newBlock, bool keepCharFormat, int tables,
                   double width, double &extent)
    {
        const QTextFormat blockFormat = formatAt(item.value(QStringLiteral("b")));
        const QTextFormat charFormat = formatAt(item.value(QStringLiteral("c")));
        if (!blockFormat.isBlockFormat() || !charFormat.isCharFormat())
            return false;
        const std::optional<QTextCharFormat> cf = runFormat(charFormat.toCharFormat());
        const QJsonArray runs = item.value(QStringLiteral("r")).toArray();
        if (!cf || runs.size() % 2 != 0)
            return false;
        // Everything is checked, and the paragraph's cost counted, before any of it is inserted.
        QList<QPair<QString, QTextCharFormat>> pieces;
        BlockShape shape(blockFormat.toBlockFormat(), m_defaultSize);
        shape.addFont(*cf);
        for (qsizetype i = 0; i < runs.size(); i += 2) {
            const QString text = runs.at(i).toString();
            const QTextFormat format = formatAt(runs.at(i + 1));
            const std::optional<QTextCharFormat> pieceFormat =
                format.isCharFormat() ? runFormat(format.toCharFormat()) : std::nullopt;
            if (!pieceFormat || text.isEmpty())
                return false;
            for (QChar ch : text) {
                if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator
                    || ch == QChar(0xfdd0) || ch == QChar(0xfdd1))
                    return false; // would make blocks the structure does not list
            }
            shape.addRun(*pieceFormat, text.size(), pictureHeight(*pieceFormat, m_doc));
            pieces.append({text, *pieceFormat});
        }
        if (!shape.count(m_budget, tables, width, extent))
            return false;
        QTextBlockFormat bf = blockFormat.toBlockFormat();
        if (newBlock) {
            cursor.insertBlock(bf, *cf);
        } else {
            cursor.setBlockFormat(bf);
            if (!keepCharFormat)
                cursor.setBlockCharFormat(*cf);
        }
        for (const auto &piece : std::as_const(pieces))
            cursor.insertText(piece.first, piece.second);
        if (item.contains(QStringLiteral("l"))) {
            const int list = item.value(QStringLiteral("l")).toInt(-1);
            if (list < 0 || list >= m_lists.size())
                return false;
            if (!m_lists[list])
                m_lists[list] = cursor.createList(m_listFormats.at(list));
            else
                m_lists[list]->add(cursor.block());
        }
        return true;
    }

    // Running text may carry pictures and fields, and the cell object type that Qt hands on to text
    // typed into a cell; never that of a table or frame. A picture is one of the archive's own.
    static std::optional<QTextCharFormat> runFormat(QTextCharFormat format)
    {
        const int type = format.objectType();
        if (type != QTextFormat::NoObject && type != QTextFormat::ImageObject && type != QTextFormat::TableCellObject
            && type < QTextFormat::UserObject)
            format.clearProperty(QTextFormat::ObjectType);
        if (format.hasProperty(QTextFormat::ImageName) && !isArchivePictureName(format.stringProperty(QTextFormat::ImageName)))
            return std::nullopt;
        return format;
    }

    QTextFrame *readFrame(QTextCursor &cursor, const QJsonObject &item, int depth, int tables, double width,
                          double &extent)
    {
        const QTextFormat format = formatAt(item.value(QStringLiteral("frame")));
        if (!format.isFrameFormat())
            return nullptr;
        if (depth >= MaxDepth) {
            m_budget.fail(EwdLimit::Nesting);
            return nullptr;
        }
        QTextFrameFormat frameFormat = format.toFrameFormat();
        frameFormat.clearProperty(QTextFormat::ObjectType);
        QTextFrame *frame = cursor.insertFrame(frameFormat);
        if (!frame)
            return nullptr;
        QTextCursor inner = frame->firstCursorPosition();
        const FrameBox box = frameBox(frameFormat, width);
        double content = 0;
        if (!readItems(inner, item.value(QStringLiteral("items")).toArray(), depth + 1, tables, box.inner, content))
            return nullptr;
        extent += std::max(content, box.minimum) + box.around;
        return frame;
    }

    QTextTable *readTable(QTextCursor &cursor, const QJsonObject &item, int depth, int tables, double width,
                          double &extent)
    {
        const QTextFormat format = formatAt(item.value(QStringLiteral("table")));
        const int rows = item.value(QStringLiteral("rows")).toInt(0);
        const int columns = item.value(QStringLiteral("cols")).toInt(0);
        if (depth >= MaxDepth) {
            m_budget.fail(EwdLimit::Nesting);
            return nullptr;
        }
        if (rows > MaxTableRows || columns > MaxTableColumns) {
            m_budget.fail(EwdLimit::TableSize);
            return nullptr;
        }
        if (!format.isTableFormat() || rows < 1 || columns < 1 || !m_budget.addTable(rows, columns, tables))
            return nullptr;
        QTextTableFormat tableFormat = format.toTableFormat();
        // Qt's paginated layout repeats the header rows on every page, reading cells that must exist.
        if (tableFormat.headerRowCount() >= rows)
            tableFormat.clearProperty(QTextFormat::TableHeaderRowCount);
        QTextTable *table = cursor.insertTable(rows, columns, tableFormat);
        if (!table)
            return nullptr;
        const QJsonArray cells = item.value(QStringLiteral("cells")).toArray();
        // Spans first, on empty cells, after checking that they tile the grid.
        QList<char> covered(qsizetype(rows) * columns, 0);
        struct Cell {
            int row, column;
            QJsonObject object;
        };
        QList<Cell> origins;
        for (const QJsonValue &value : cells) {
            const QJsonObject c = value.toObject();
            const int row = c.value(QStringLiteral("r")).toInt(-1);
            const int column = c.value(QStringLiteral("c")).toInt(-1);
            const int rowSpan = c.value(QStringLiteral("rs")).toInt(1);
            const int columnSpan = c.value(QStringLiteral("cs")).toInt(1);
            // Compared without adding: a place or span near the integer limit would overflow.
            if (row < 0 || column < 0 || row >= rows || column >= columns || rowSpan < 1 || columnSpan < 1
                || rowSpan > rows - row || columnSpan > columns - column)
                return nullptr;
            for (int r = row; r < row + rowSpan; ++r) {
                for (int k = column; k < column + columnSpan; ++k) {
                    char &mark = covered[qsizetype(r) * columns + k];
                    if (mark)
                        return nullptr;
                    mark = 1;
                }
            }
            if (rowSpan > 1 || columnSpan > 1)
                table->mergeCells(row, column, rowSpan, columnSpan);
            origins.append({row, column, c});
        }
        const TableBox box = tableBox(tableFormat, columns, width);
        // A row is as tall as its tallest cell; a cell spanning rows counts in its first.
        QList<double> rowHeights(rows, 0.0);
        for (const Cell &origin : std::as_const(origins)) {
            QTextTableCell cell = table->cellAt(origin.row, origin.column);
            if (!cell.isValid() || cell.row() != origin.row || cell.column() != origin.column)
                return nullptr;
            const QTextFormat cellFormat = formatAt(origin.object.value(QStringLiteral("f")));
            if (cellFormat.isCharFormat())
                cell.setFormat(cellFormat.toCharFormat());
            double room = box.column * cell.columnSpan();
            double height = 0;
            cellPadding(cell.format().toTableCellFormat(), room, height);
            QTextCursor inner = cell.firstCursorPosition();
            if (!readItems(inner, origin.object.value(QStringLiteral("items")).toArray(), depth + 1, tables + 1, room,
                           height, true))
                return nullptr;
            rowHeights[origin.row] = std::max(rowHeights[origin.row], height);
        }
        double height = rows * box.row;
        for (double h : std::as_const(rowHeights))
            height += h;
        extent += std::max(height, box.frame.minimum) + box.frame.around;
        return table;
    }

    QTextDocument *m_doc;
    QList<QTextFormat> m_formats;
    QList<QTextListFormat> m_listFormats;
    QList<QTextList *> m_lists;
    LayoutBudget &m_budget;
    double m_defaultSize = 10.5;
};

// ---- document.json

QJsonObject fontJson(const FontRecord &font)
{
    return {{QStringLiteral("bold"), font.bold}, {QStringLiteral("size"), font.size}, {QStringLiteral("face"), font.face}};
}

FontRecord fontFromJson(const QJsonObject &object)
{
    FontRecord font;
    font.bold = object.value(QStringLiteral("bold")).toBool(font.bold);
    font.size = std::clamp(object.value(QStringLiteral("size")).toInt(font.size), 1, 1638);
    font.face = object.value(QStringLiteral("face")).toString(font.face);
    return font;
}

QJsonObject describe(const EwdDocument &doc)
{
    const PageSetup setup = doc.pageSetup();
    QJsonObject page{{QStringLiteral("paper"), QPageSize::key(setup.paper)},
                     {QStringLiteral("orientation"),
                      setup.orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")},
                     {QStringLiteral("marginsMm"),
                      QJsonArray{setup.marginsMm.left(), setup.marginsMm.top(), setup.marginsMm.right(),
                                 setup.marginsMm.bottom()}},
                     {QStringLiteral("headerDistanceMm"), setup.headerDistanceMm},
                     {QStringLiteral("footerDistanceMm"), setup.footerDistanceMm}};
    const Watermark w = doc.watermark();
    QJsonObject watermark{{QStringLiteral("text"), w.text},
                          {QStringLiteral("font"), fontJson(w.font)},
                          {QStringLiteral("colour"), qint64(w.colour)},
                          {QStringLiteral("option"), w.option}};
    QJsonArray bookmarks;
    for (const QString &name : doc.bookmarkNames()) {
        const TextRange range = doc.bookmarkRange(name);
        bookmarks.append(QJsonObject{{QStringLiteral("name"), name},
                                     {QStringLiteral("start"), range.start},
                                     {QStringLiteral("end"), range.end}});
    }
    QJsonArray tables;
    const QList<QTextTable *> all = doc.tables();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString name = all.at(i)->format().property(TableNameProperty).toString();
        if (!name.isEmpty())
            tables.append(QJsonObject{{QStringLiteral("ordinal"), int(i)}, {QStringLiteral("name"), name}});
    }
    QJsonArray strokes;
    for (const PenStroke &stroke : doc.strokes()) {
        QJsonArray points;
        for (const QPointF &p : stroke.pointsMm) {
            points.append(p.x());
            points.append(p.y());
        }
        strokes.append(QJsonObject{{QStringLiteral("page"), stroke.page},
                                   {QStringLiteral("colour"), stroke.colour.name(QColor::HexArgb)},
                                   {QStringLiteral("widthMm"), stroke.widthMm},
                                   {QStringLiteral("pointsMm"), points}});
    }
    return {{QStringLiteral("format"), QString::fromLatin1(EwdMimeType)},
            {QStringLiteral("version"), EwdFormatVersion},
            {QStringLiteral("pageSetup"), page},
            {QStringLiteral("watermark"), watermark},
            {QStringLiteral("bookmarks"), bookmarks},
            {QStringLiteral("tables"), tables},
            {QStringLiteral("strokes"), strokes},
            {QStringLiteral("pictures"), QJsonArray::fromStringList(doc.usedPictureNames())}};
}

std::optional<PageSetup> pageSetupFromJson(const QJsonObject &object)
{
    PageSetup setup;
    if (object.isEmpty())
        return setup;
    const QString paper = object.value(QStringLiteral("paper")).toString();
    bool found = false;
    for (int id = 0; id < QPageSize::LastPageSize; ++id) {
        if (QPageSize::key(QPageSize::PageSizeId(id)) == paper) {
            setup.paper = QPageSize::PageSizeId(id);
            found = true;
            break;
        }
    }
    if (!found)
        return std::nullopt;
    setup.orientation = object.value(QStringLiteral("orientation")).toString() == QLatin1String("landscape")
        ? QPageLayout::Landscape
        : QPageLayout::Portrait;
    const QJsonArray m = object.value(QStringLiteral("marginsMm")).toArray();
    if (m.size() != 4)
        return std::nullopt;
    auto mm = [](const QJsonValue &v) { return std::clamp(finite(v.toDouble()), 0.0, 500.0); };
    setup.marginsMm = QMarginsF(mm(m.at(0)), mm(m.at(1)), mm(m.at(2)), mm(m.at(3)));
    setup.headerDistanceMm = mm(object.value(QStringLiteral("headerDistanceMm")));
    setup.footerDistanceMm = mm(object.value(QStringLiteral("footerDistanceMm")));
    return setup;
}

std::optional<QList<PenStroke>> strokesFromJson(const QJsonArray &array)
{
    QList<PenStroke> strokes;
    if (array.size() > MaxStrokes)
        return std::nullopt;
    qint64 totalPoints = 0;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        PenStroke stroke;
        stroke.page = object.value(QStringLiteral("page")).toInt(-1);
        auto colour = decodeColour(object.value(QStringLiteral("colour")));
        const QJsonArray points = object.value(QStringLiteral("pointsMm")).toArray();
        totalPoints += points.size() / 2;
        if (stroke.page < 0 || stroke.page > 100000 || !colour || points.isEmpty() || points.size() % 2 != 0
            || totalPoints > MaxStrokePoints)
            return std::nullopt;
        stroke.colour = *colour;
        stroke.widthMm = std::clamp(finite(object.value(QStringLiteral("widthMm")).toDouble()), 0.0, 100.0);
        for (qsizetype i = 0; i < points.size(); i += 2)
            stroke.pointsMm.append(QPointF(std::clamp(finite(points.at(i).toDouble()), -10000.0, 10000.0),
                                           std::clamp(finite(points.at(i + 1).toDouble()), -10000.0, 10000.0)));
        strokes.append(stroke);
    }
    return strokes;
}

// ---- archive

struct Entry {
    QString name;
    QByteArray data;
    bool stored = false; // written without compression
};

bool writeArchive(const QList<Entry> &entries, QByteArray &out)
{
    QBuffer buffer(&out);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry &entry : entries) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(entry.name);
        info.dateTime = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, entry.stored ? 0 : 8 /* deflate */,
                       entry.stored ? 0 : 1))
            return false;
        if (file.write(entry.data) != entry.data.size())
            return false;
        file.close();
        if (file.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

class ArchiveReader {
public:
    explicit ArchiveReader(const QByteArray &data) : m_data(data), m_buffer(&m_data), m_zip(&m_buffer) {}

    bool open()
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            return false;
        const int count = m_zip.getEntriesCount();
        if (count <= 0 || count > EwdMaxEntries)
            return false;
        // Two entries of one name would show one text here and another in other ZIP readers.
        const QStringList names = m_zip.getFileNameList();
        return QSet<QString>(names.begin(), names.end()).size() == names.size();
    }

    bool has(const QString &name) { return m_zip.setCurrentFile(name, QuaZip::csSensitive); }
    /** The central directory could not be read through (a cut or damaged archive). */
    bool listingBroken() { return m_zip.getFileNameList().size() != m_zip.getEntriesCount(); }

    /** The entry's bytes; nullopt if it is missing, damaged or too large (tooLarge says which). */
    std::optional<QByteArray> read(const QString &name, qint64 maxSize = EwdMaxEntrySize)
    {
        if (!m_zip.setCurrentFile(name, QuaZip::csSensitive))
            return std::nullopt;
        QuaZipFileInfo64 info;
        if (!m_zip.getCurrentFileInfo(&info))
            return std::nullopt;
        if (info.uncompressedSize > quint64(maxSize)
            || m_total + qint64(info.uncompressedSize) > EwdMaxTotalSize) {
            m_tooLarge = true;
            return std::nullopt;
        }
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The header's size is a claim, not a fact: read no more than it allows.
        const qint64 limit = qint64(info.uncompressedSize);
        QByteArray bytes;
        bytes.reserve(qsizetype(std::min<qint64>(limit, 16 * 1024 * 1024)));
        char chunk[65536];
        while (true) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            if (bytes.size() + n > limit)
                return std::nullopt;
            bytes.append(chunk, qsizetype(n));
        }
        file.close(); // checks the CRC
        if (file.getZipError() != 0 || bytes.size() != limit)
            return std::nullopt;
        m_total += bytes.size();
        return bytes;
    }

    /** A JSON entry's object; its values are counted before they are parsed. */
    std::optional<QJsonObject> readObject(const QString &name);

    bool tooLarge() const { return m_tooLarge; }
    QStringList names() const { return m_zip.getFileNameList(); }

private:
    QByteArray m_data;
    QBuffer m_buffer;
    QuaZip m_zip;
    qint64 m_total = 0;
    bool m_tooLarge = false;
};

struct EditableScope {
    explicit EditableScope(EwdDocument &doc) : m_doc(doc), m_was(doc.isEditable()) { doc.setEditable(true); }
    ~EditableScope() { m_doc.setEditable(m_was); }
    EwdDocument &m_doc;
    bool m_was;
};

std::optional<QJsonObject> parseObject(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    return json.object();
}

std::optional<QJsonObject> ArchiveReader::readObject(const QString &name)
{
    const std::optional<QByteArray> bytes = read(name, MaxTextEntrySize);
    if (bytes && jsonValueCount(*bytes) > MaxJsonValues) {
        m_tooLarge = true;
        return std::nullopt;
    }
    return parseObject(bytes);
}

LoadResult fail(EwdDocument &doc, const QString &text)
{
    doc.clear();
    return {false, text};
}

// Depth, table sizes, layout cost, pages and picture names as the reader counts and checks them,
// walked over a text that is already built.
struct TextWalk {
    LayoutBudget &budget;
    bool archivePictures; // every picture must be one of the archive's own (text read from a file)
    const QTextDocument *resources; // the document whose pictures the text shows
    double defaultSize;
    const QHash<int, qint64> *grown = nullptr; // by block number: characters an edit would add
};

bool blockWithinLimits(const QTextBlock &block, int tables, double width, double &extent, const TextWalk &walk)
{
    BlockShape shape(block.blockFormat(), walk.defaultSize);
    shape.addFont(block.charFormat());
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextCharFormat format = fragment.fragment().charFormat();
        if (walk.archivePictures && format.hasProperty(QTextFormat::ImageName)
            && !isArchivePictureName(format.stringProperty(QTextFormat::ImageName)))
            return false;
        shape.addRun(format, fragment.fragment().length(), pictureHeight(format, walk.resources));
    }
    if (walk.grown) {
        if (const qint64 more = walk.grown->value(block.blockNumber()); more > 0)
            shape.addRun(block.charFormat(), more, 0);
    }
    return shape.count(walk.budget, tables, width, extent);
}

bool frameWithinLimits(QTextFrame *frame, int depth, int tables, double width, double &extent, const TextWalk &walk);

bool itemsWithinLimits(QTextFrame::iterator it, int depth, int tables, double width, double &extent, const TextWalk &walk)
{
    if (depth > MaxDepth)
        return walk.budget.fail(EwdLimit::Nesting);
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            if (!frameWithinLimits(child, depth + 1, tables, width, extent, walk))
                return false;
        } else if (!blockWithinLimits(it.currentBlock(), tables, width, extent, walk)) {
            return false;
        }
        // The pages are counted as the text goes, so a text of absurd heights stops early.
        if (depth == 0 && !walk.budget.addExtent(std::exchange(extent, 0.0)))
            return false;
    }
    return true;
}

bool frameWithinLimits(QTextFrame *frame, int depth, int tables, double width, double &extent, const TextWalk &walk)
{
    if (depth > MaxDepth)
        return walk.budget.fail(EwdLimit::Nesting);
    auto *table = qobject_cast<QTextTable *>(frame);
    if (!table) {
        const FrameBox box = frameBox(frame->frameFormat(), width);
        double content = 0;
        if (!itemsWithinLimits(frame->begin(), depth, tables, box.inner, content, walk))
            return false;
        extent += std::max(content, box.minimum) + box.around;
        return true;
    }
    const int rows = table->rows(), columns = table->columns();
    if (rows > MaxTableRows || columns > MaxTableColumns)
        return walk.budget.fail(EwdLimit::TableSize);
    if (!walk.budget.addTable(rows, columns, tables))
        return false;
    const TableBox box = tableBox(table->format(), columns, width);
    // A row is as tall as its tallest cell; a cell spanning rows counts in its first.
    QList<double> rowHeights(rows, 0.0);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (!cell.isValid() || cell.row() != row || cell.column() != column)
                continue;
            double room = box.column * cell.columnSpan();
            double height = 0;
            cellPadding(cell.format().toTableCellFormat(), room, height);
            if (!itemsWithinLimits(cell.begin(), depth, tables + 1, room, height, walk))
                return false;
            rowHeights[row] = std::max(rowHeights[row], height);
        }
    }
    double height = rows * box.row;
    for (double h : std::as_const(rowHeights))
        height += h;
    extent += std::max(height, box.frame.minimum) + box.frame.around;
    return true;
}

bool textWithinLimits(const QTextDocument *doc, const TextWalk &walk)
{
    double extent = 0;
    return itemsWithinLimits(doc->rootFrame()->begin(), 0, 0, walk.budget.width(), extent, walk)
        && walk.budget.addExtent(extent);
}

// archivePictures: every picture must name one of the archive's own (text read from a file); the
// writer leaves that to StructureWriter, which writes any other picture without its name.
// resources: the document whose pictures the text shows (the text's own, unless it is parsed apart).
bool textWithinLimits(const QTextDocument *doc, LayoutBudget &budget, bool archivePictures = false,
                      const QTextDocument *resources = nullptr)
{
    return textWithinLimits(doc, TextWalk{budget, archivePictures, resources ? resources : doc, defaultSizeOf(doc)});
}

// The tables Qt's HTML reader would build, told from the tags alone: it makes every cell of a table's
// grid (rows by the widest row's column spans) before anything can be checked, so a few bytes of
// "colspan" would take gigabytes. Every tag counts, also in comments and style sheets, so this may
// count more than Qt builds, never less.
bool htmlTablesWithinLimits(const QString &html)
{
    static const QRegularExpression token(QStringLiteral("<\\s*(/?)\\s*(table|tr|td|th)\\b([^>]*)>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression span(QStringLiteral("\\b(colspan|rowspan)\\s*=\\s*[\"']?([^\"'\\s>]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    struct Table {
        qint64 rows = 0, rowsBySpan = 0, columns = 0, rowColumns = 0;
    };
    QList<Table> open;
    qint64 cells = 0;
    auto closeTable = [&]() {
        const Table t = open.takeLast();
        const qint64 rows = std::max(t.rows, t.rowsBySpan);
        const qint64 columns = std::max(t.columns, t.rowColumns);
        cells += rows * columns;
        return rows <= MaxTableRows && columns <= MaxTableColumns && cells <= MaxTableCells;
    };
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(2).toLower();
        const bool closing = !match.captured(1).isEmpty();
        if (name == QLatin1String("table")) {
            if (!closing) {
                open.append(Table());
                if (open.size() > MaxDepth)
                    return false;
            } else if (!open.isEmpty() && !closeTable()) {
                return false;
            }
            continue;
        }
        if (closing)
            continue;
        if (open.isEmpty())
            open.append(Table()); // Qt makes a table of a cell that stands outside one
        Table &t = open.last();
        if (name == QLatin1String("tr") || t.rows == 0) {
            t.columns = std::max(t.columns, t.rowColumns);
            t.rowColumns = 0;
            ++t.rows;
        }
        if (name == QLatin1String("tr"))
            continue;
        qint64 columnSpan = 1, rowSpan = 1;
        for (auto a = span.globalMatch(match.captured(3)); a.hasNext();) {
            const QRegularExpressionMatch attribute = a.next();
            const QString value = attribute.captured(2);
            if (value.contains(QLatin1Char('&')))
                return false; // a number written as character references: not worth reading
            bool number = false;
            const qint64 given = value.left(12).toLongLong(&number);
            (attribute.captured(1).toLower() == QLatin1String("colspan") ? columnSpan : rowSpan) =
                !number ? 1 : value.size() > 12 ? MaxTableCells + 1 : std::max<qint64>(1, given);
        }
        t.rowColumns += columnSpan;
        t.rowsBySpan = std::max(t.rowsBySpan, t.rows - 1 + rowSpan);
        if (t.rowColumns > MaxTableColumns || t.rowsBySpan > MaxTableRows)
            return false;
    }
    while (!open.isEmpty()) {
        if (!closeTable())
            return false;
    }
    return true;
}

// Qt matches every element against every rule of the page's style sheets, and a sheet of a few
// kilobytes of garbage (an unclosed <style>) took it 37 s on a hundred elements. Qt's own HTML carries
// a sheet of a few hundred bytes.
constexpr qsizetype MaxHtmlStyleSheet = 8192;

bool htmlStyleSheetsWithinLimits(const QString &html)
{
    qsizetype total = 0;
    for (qsizetype at = html.indexOf(QLatin1String("<style"), 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(QLatin1String("<style"), at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = html.indexOf(QLatin1String("</style"), at, Qt::CaseInsensitive);
        total += (end < 0 ? html.size() : end) - at;
        if (total > MaxHtmlStyleSheet)
            return false;
    }
    return true;
}

// Qt's HTML reader matches every element against the style sheets by walking up its ancestors, so
// its time grows with the sum of the elements' depths: 4 000 unclosed <ol> took it 2.8 s, 1 500 runs
// of 64 nested <div> 1.3 s. Qt's own HTML of the largest record nests about ten deep (tables inside
// tables), and its depths sum to well under a million.
constexpr int MaxHtmlNesting = 64;
constexpr qint64 MaxHtmlNestingWork = 1500000; // about 0.6 s of Qt's matching

// The element stack Qt's reader builds, followed from the tags alone with its rules for broken
// HTML: elements that take no children, <p> and <li> that close their own kind, cells and rows that
// look for their table, closing tags that end the nearest open element of their name (or nothing).
// Where the rules are not followed exactly, this counts deeper than Qt, never shallower.
bool htmlNestingWithinLimits(QStringView html)
{
    static const QSet<QString> inlineElements = {
        QStringLiteral("a"),      QStringLiteral("abbr"),   QStringLiteral("acronym"), QStringLiteral("b"),
        QStringLiteral("big"),    QStringLiteral("cite"),   QStringLiteral("code"),    QStringLiteral("dfn"),
        QStringLiteral("em"),     QStringLiteral("font"),   QStringLiteral("i"),       QStringLiteral("kbd"),
        QStringLiteral("nobr"),   QStringLiteral("q"),      QStringLiteral("s"),       QStringLiteral("samp"),
        QStringLiteral("small"),  QStringLiteral("span"),   QStringLiteral("strike"),  QStringLiteral("strong"),
        QStringLiteral("sub"),    QStringLiteral("sup"),    QStringLiteral("tt"),      QStringLiteral("u"),
        QStringLiteral("var"),    QStringLiteral("del"),    QStringLiteral("ins")};
    QStringList open;
    qint64 work = 0;
    // Leaves on the stack the nearest open element named in `parents` (the whole stack is left
    // when there is none: the element goes to the top level).
    auto climbTo = [&open](std::initializer_list<QLatin1String> parents) {
        qsizetype at = open.size() - 1;
        while (at >= 0 && std::none_of(parents.begin(), parents.end(), [&](QLatin1String p) { return open[at] == p; }))
            --at;
        open.resize(at + 1);
    };
    for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        if (html.mid(at, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), at + 4);
            if (end < 0)
                break;
            at = end + 2;
            continue;
        }
        qsizetype nameAt = at + 1;
        const bool closing = nameAt < html.size() && html[nameAt] == QLatin1Char('/');
        if (closing)
            ++nameAt;
        qsizetype nameEnd = nameAt;
        while (nameEnd < html.size() && html[nameEnd].isLetterOrNumber() && html[nameEnd].unicode() < 0x80)
            ++nameEnd;
        if (nameEnd == nameAt || !html[nameAt].isLetter())
            continue;
        const QString name = html.sliced(nameAt, nameEnd - nameAt).toString().toLower();
        const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), nameEnd);
        if (closing) {
            const qsizetype match = open.lastIndexOf(name);
            if (match >= 0)
                open.resize(match);
            continue;
        }
        if (name == QLatin1String("p")) {
            qsizetype up = open.size() - 1;
            while (up >= 0 && inlineElements.contains(open[up]))
                --up;
            if (up >= 0 && open[up] == name)
                open.resize(up);
        } else if (name == QLatin1String("li")) {
            if (!open.isEmpty() && open.last() == name)
                open.removeLast();
        } else if (name == QLatin1String("tr")) {
            climbTo({QLatin1String("table"), QLatin1String("thead"), QLatin1String("tbody"), QLatin1String("tfoot")});
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            climbTo({QLatin1String("tr")});
        } else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot")
                   || name == QLatin1String("caption")) {
            climbTo({QLatin1String("table")});
        } else if (name == QLatin1String("dd")) {
            climbTo({QLatin1String("dt"), QLatin1String("dl")});
        } else if (name == QLatin1String("dt")) {
            climbTo({QLatin1String("dl")});
        } else if (name == QLatin1String("body") && !open.isEmpty() && open.last() == QLatin1String("head")) {
            open.removeLast();
        }
        const qsizetype depth = open.size() + 1;
        work += depth;
        if (depth > MaxHtmlNesting || work > MaxHtmlNestingWork)
            return false;
        const bool selfClosed = tagEnd > nameEnd && html[tagEnd - 1] == QLatin1Char('/');
        if (!selfClosed && name != QLatin1String("br") && name != QLatin1String("hr") && name != QLatin1String("img")
            && name != QLatin1String("meta"))
            open.append(name);
    }
    return true;
}

bool htmlWithinLimits(const QString &html)
{
    return html.count(QLatin1Char('<')) <= MaxHtmlTags && htmlStyleSheetsWithinLimits(html)
        && htmlNestingWithinLimits(html) && htmlTablesWithinLimits(html);
}

// Text read from HTML: parsed apart from the shown document, where no layout runs, checked, and
// only then built into the document through its structure, so a file that breaks a limit is never
// laid out. The tags are counted first, as the parser's memory grows with them.
bool readHtmlText(QTextDocument *target, const QString &html, LayoutBudget &budget)
{
    if (!htmlWithinLimits(html))
        return false;
    ArchiveTextDocument scratch;
    scratch.setDefaultFont(target->defaultFont());
    scratch.setHtml(html);
    if (!textWithinLimits(&scratch, budget, true, target))
        return false;
    const QByteArray structure = StructureWriter(&scratch).write();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(structure, &error);
    LayoutBudget counted; // the text has been counted once
    return error.error == QJsonParseError::NoError && StructureReader(target, counted).read(json.object());
}

// The three texts of a document against one budget; grown: characters an edit would add, by text
// and block number.
EwdLimit documentLimit(const EwdDocument &doc, LayoutBudget &budget,
                       const QHash<const QTextDocument *, QHash<int, qint64>> *grown = nullptr)
{
    for (const QTextDocument *text : {doc.body(), doc.header(), doc.footer()}) {
        const QHash<int, qint64> *added = nullptr;
        if (grown) {
            if (const auto it = grown->constFind(text); it != grown->cend())
                added = &it.value();
        }
        if (!textWithinLimits(text, TextWalk{budget, false, text, defaultSizeOf(text), added}))
            return budget.broken() == EwdLimit::None ? EwdLimit::Layout : budget.broken();
    }
    return EwdLimit::None;
}

} // namespace

QString ewdLimitText(EwdLimit limit)
{
    switch (limit) {
    case EwdLimit::None: return {};
    case EwdLimit::Nesting: return QStringLiteral("表格嵌套%1层的上限").arg(MaxDepth);
    case EwdLimit::TableSize: return QStringLiteral("一个表格%1行、%2列的上限").arg(MaxTableRows).arg(MaxTableColumns);
    case EwdLimit::TableCells: return QStringLiteral("全部表格共%1个单元格的上限").arg(MaxTableCells);
    case EwdLimit::Pages: return QStringLiteral("%1页的页数上限").arg(int(MaxPages));
    case EwdLimit::Layout:
    case EwdLimit::Size: break;
    }
    return QStringLiteral("一份病历可容纳的内容（文字、段落、图片和表格）");
}

QString ewdOpenRefusedText(EwdLimit limit)
{
    return QStringLiteral("文件超出了") + ewdLimitText(limit) + QStringLiteral("，无法打开。");
}

QString ewdSaveRefusedText(EwdLimit limit)
{
    QString advice;
    switch (limit) {
    case EwdLimit::Nesting: advice = QStringLiteral("请减少表格的嵌套层数后再保存。"); break;
    case EwdLimit::TableSize: advice = QStringLiteral("请把表格拆成几个较小的表格后再保存。"); break;
    case EwdLimit::TableCells: advice = QStringLiteral("请删去部分表格后再保存。"); break;
    case EwdLimit::Pages: advice = QStringLiteral("请检查段落的行距、间距、缩进和字号，或删去部分内容后再保存。"); break;
    default: advice = QStringLiteral("请删去部分内容，或把后面的内容另建一份病历后再保存。"); break;
    }
    return QStringLiteral("文件保存失败，原文件没有改动：病历超出了") + ewdLimitText(limit) + QStringLiteral("。") + advice;
}

EwdLimit ewdLimitBroken(const EwdDocument &doc)
{
    LayoutBudget budget(doc.pageSetup());
    return documentLimit(doc, budget);
}

EwdLimit ewdLimitAfterInsert(const EwdDocument &doc, const QTextCursor &at, const QTextDocument &insert)
{
    LayoutBudget budget(doc.pageSetup());
    if (const EwdLimit broken = documentLimit(doc, budget); broken != EwdLimit::None)
        return broken;
    // The frames and tables around the cursor, outermost first: the inserted text is nested in
    // them, and its column is theirs.
    QList<QTextFrame *> around;
    for (QTextFrame *frame = at.currentFrame(); frame && frame->parentFrame(); frame = frame->parentFrame())
        around.prepend(frame);
    int tables = 0;
    double width = budget.width();
    for (QTextFrame *frame : std::as_const(around)) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            const QTextTableCell cell = table->cellAt(at);
            width = tableBox(table->format(), table->columns(), width).column * std::max(1, cell.columnSpan());
            ++tables;
        } else {
            width = frameBox(frame->frameFormat(), width).inner;
        }
    }
    const TextWalk walk{budget, false, &insert, defaultSizeOf(at.document())};
    double extent = 0;
    if (!itemsWithinLimits(insert.rootFrame()->begin(), int(around.size()), tables, width, extent, walk)
        || !budget.addExtent(extent))
        return budget.broken() == EwdLimit::None ? EwdLimit::Layout : budget.broken();
    // Its first paragraph joins the cursor's: the longer paragraph costs more than the two apart.
    const qint64 joined = at.block().length() + insert.firstBlock().length();
    if (!budget.addWork(joined * joined / 4096, tables))
        return budget.broken();
    return EwdLimit::None;
}

EwdLimit ewdLimitAfterReplace(const EwdDocument &doc, const QString &search, const QString &replacement,
                              QTextDocument::FindFlags flags, const QTextDocument *only)
{
    const qint64 more = normalizeLineBreaks(replacement).size() - search.size();
    if (search.isEmpty() || more <= 0)
        return EwdLimit::None; // a text that grows no paragraph keeps what the record was
    // Each replacement lengthens its paragraph (a line break in the replacement is counted as
    // text of the paragraph, which costs more than the paragraphs it makes).
    QHash<const QTextDocument *, QHash<int, qint64>> grown;
    {
        for (const QTextDocument *text : {doc.body(), doc.header(), doc.footer()}) {
            if (only && text != only)
                continue;
            for (QTextCursor found = text->find(search, 0, flags); !found.isNull(); found = text->find(search, found, flags))
                grown[text][found.block().blockNumber()] += more;
        }
    }
    LayoutBudget budget(doc.pageSetup());
    return documentLimit(doc, budget, &grown);
}

bool htmlWithinEwdLimits(const QString &html)
{
    return htmlWithinLimits(html);
}

bool withinEwdLimits(const QTextDocument *doc)
{
    LayoutBudget budget;
    return textWithinLimits(doc, budget);
}

bool withinEwdLimits(const EwdDocument &doc)
{
    return ewdLimitBroken(doc) == EwdLimit::None;
}

bool readHtmlText(QTextDocument *target, const QString &html)
{
    LayoutBudget budget;
    return readHtmlText(target, html, budget);
}

bool plainTextWithinEwdLimits(QStringView text)
{
    LayoutBudget budget;
    double extent = 0;
    const QTextBlockFormat plain;
    for (const QStringView line : text.tokenize(QLatin1Char('\n'))) {
        BlockShape shape(plain, 10.5);
        shape.addRun(QTextCharFormat(), line.size(), 0);
        if (!shape.count(budget, 0, budget.width(), extent))
            return false;
    }
    return budget.addExtent(extent);
}

EwdEntries ewdArchiveEntries(const QByteArray &data)
{
    EwdEntries entries;
    ArchiveReader archive(data);
    if (!archive.open())
        return entries;
    for (const QString &name : archive.names()) {
        const std::optional<QByteArray> bytes = archive.read(name);
        if (!bytes)
            return {};
        entries.append({name, *bytes});
    }
    return entries;
}

QByteArray makeEwdArchive(const EwdEntries &entries)
{
    QList<Entry> list;
    for (const auto &entry : entries)
        list.append({entry.first, entry.second});
    QByteArray out;
    if (!writeArchive(list, out))
        return {};
    return out;
}

namespace {

// The archive's bytes, or empty with the limit that refused them (None: it could not be made).
QByteArray writeData(const EwdDocument &doc, EwdLimit &limit)
{
    // Never write what the reader would refuse: the file could not be opened again.
    limit = ewdLimitBroken(doc);
    if (limit != EwdLimit::None)
        return {};
    QList<Entry> entries;
    entries.append({MimeEntry, QByteArray(EwdMimeType), true});
    entries.append({DocumentEntry, QJsonDocument(describe(doc)).toJson(QJsonDocument::Indented)});
    const QPair<QTextDocument *, QString> parts[] = {
        {doc.body(), BodyEntry}, {doc.header(), HeaderEntry}, {doc.footer(), FooterEntry}};
    for (const auto &part : parts)
        entries.append({part.second, StructureWriter(part.first).write()});
    for (const Entry &entry : std::as_const(entries)) {
        if (entry.data.size() > MaxTextEntrySize || jsonValueCount(entry.data) > MaxJsonValues) {
            limit = EwdLimit::Size;
            return {};
        }
    }
    entries.append({BodyHtmlEntry, doc.body()->toHtml().toUtf8()});
    entries.append({HeaderHtmlEntry, doc.header()->toHtml().toUtf8()});
    entries.append({FooterHtmlEntry, doc.footer()->toHtml().toUtf8()});
    // Only the pictures the text still shows: one deleted from it leaves the file with it.
    for (const QString &name : doc.usedPictureNames())
        entries.append({name, doc.pictureData(name), true});
    QByteArray out;
    if (!writeArchive(entries, out))
        return {};
    return out;
}

} // namespace

QByteArray ewdData(const EwdDocument &doc)
{
    EwdLimit limit = EwdLimit::None;
    return writeData(doc, limit);
}

SaveResult saveEwdFile(const QString &path, EwdDocument &doc)
{
    EwdLimit limit = EwdLimit::None;
    const QByteArray data = writeData(doc, limit);
    if (data.isEmpty())
        return {false, limit == EwdLimit::None ? ewdtext::saveFailed : ewdSaveRefusedText(limit)};
    QSaveFile file(path);
    // Records name patients and diagnoses: the ward's account only, also for a file that was
    // readable by others before this save.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(data) != data.size())
        return {false, ewdtext::saveFailed};
    // A full disk can cut the write short while write() and commit() still report success: check
    // what reached the temporary file before it replaces the old one.
    if (!file.flush() || file.size() != data.size()) {
        file.cancelWriting();
        file.commit();
        return {false, ewdtext::saveFailed};
    }
    if (!file.commit())
        return {false, ewdtext::saveFailed};
    doc.setModified(false);
    return {true, {}};
}

LoadResult loadEwdFile(const QString &path, EwdDocument &doc)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(doc, ewdtext::missing);
    if (info.size() > EwdMaxFileSize)
        return fail(doc, ewdtext::tooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(doc, ewdtext::damaged);
    const QByteArray data = file.read(EwdMaxFileSize + 1);
    if (data.size() > EwdMaxFileSize)
        return fail(doc, ewdtext::tooLarge);
    return loadEwdData(data, doc);
}

LoadResult loadEwdData(const QByteArray &data, EwdDocument &doc)
{
    if (data.size() > EwdMaxFileSize)
        return fail(doc, ewdtext::tooLarge);
    if (data.size() < 4)
        return fail(doc, ewdtext::damaged);
    ArchiveReader archive(data);
    if (!archive.open())
        return fail(doc, ewdtext::damaged);
    if (!archive.has(MimeEntry))
        return fail(doc, archive.listingBroken() ? ewdtext::damaged : ewdtext::foreign);
    const std::optional<QByteArray> mime = archive.read(MimeEntry);
    if (!mime)
        return fail(doc, archive.tooLarge() ? ewdtext::tooLarge : ewdtext::damaged);
    if (mime->trimmed() != QByteArray(EwdMimeType))
        return fail(doc, ewdtext::foreign);
    const std::optional<QJsonObject> description = archive.readObject(DocumentEntry);
    if (!description)
        return fail(doc, archive.tooLarge() ? ewdtext::tooLarge : ewdtext::damaged);
    const int version = description->value(QStringLiteral("version")).toInt(0);
    if (version < 1)
        return fail(doc, ewdtext::damaged);
    if (version > EwdFormatVersion)
        return fail(doc, ewdtext::tooNew);

    const auto pageSetup = pageSetupFromJson(description->value(QStringLiteral("pageSetup")).toObject());
    const auto strokes = strokesFromJson(description->value(QStringLiteral("strokes")).toArray());
    if (!pageSetup || !strokes)
        return fail(doc, ewdtext::damaged);

    doc.clear();
    EditableScope editable(doc);
    for (QTextDocument *text : {doc.body(), doc.header(), doc.footer()})
        text->setUndoRedoEnabled(false);
    auto finish = [&](const QString &error) {
        for (QTextDocument *text : {doc.body(), doc.header(), doc.footer()})
            text->setUndoRedoEnabled(true);
        if (!error.isEmpty())
            return fail(doc, error);
        doc.setModified(false);
        return LoadResult{true, {}};
    };

    // Pictures first, so the text's image names resolve as soon as it is laid out. Each is read
    // once, and only from the archive's pictures folder.
    for (const QJsonValue &value : description->value(QStringLiteral("pictures")).toArray()) {
        const QString name = value.toString();
        if (!isArchivePictureName(name) || !doc.pictureData(name).isNull())
            return finish(ewdtext::damaged);
        const std::optional<QByteArray> bytes = archive.read(name);
        if (!bytes || !doc.addPictureData(name, *bytes))
            return finish(archive.tooLarge() ? ewdtext::tooLarge : ewdtext::damaged);
    }

    // One budget for the three texts: they are laid out together, in the file's page set-up.
    LayoutBudget budget(*pageSetup);
    auto refused = [&archive, &budget] {
        if (budget.broken() != EwdLimit::None)
            return ewdOpenRefusedText(budget.broken());
        return archive.tooLarge() ? ewdtext::tooLarge : ewdtext::damaged;
    };

    const QPair<QTextDocument *, QPair<QString, QString>> parts[] = {
        {doc.body(), {BodyEntry, BodyHtmlEntry}},
        {doc.header(), {HeaderEntry, HeaderHtmlEntry}},
        {doc.footer(), {FooterEntry, FooterHtmlEntry}}};
    for (const auto &part : parts) {
        if (archive.has(part.second.first)) {
            const std::optional<QJsonObject> structure = archive.readObject(part.second.first);
            if (!structure || !StructureReader(part.first, budget).read(*structure))
                return finish(refused());
        } else if (archive.has(part.second.second)) {
            // A file put together by hand or by another program may carry only the HTML.
            const std::optional<QByteArray> html = archive.read(part.second.second, MaxHtmlEntrySize);
            if (!html)
                return finish(archive.tooLarge() ? ewdtext::tooLarge : ewdtext::damaged);
            if (!readHtmlText(part.first, QString::fromUtf8(*html), budget))
                return finish(refused());
        } else if (part.first == doc.body()) {
            return finish(ewdtext::damaged);
        }
    }

    for (const QJsonValue &value : description->value(QStringLiteral("bookmarks")).toArray()) {
        const QJsonObject mark = value.toObject();
        const QString name = mark.value(QStringLiteral("name")).toString();
        if (!doc.setBookmark(name, mark.value(QStringLiteral("start")).toInt(-1), mark.value(QStringLiteral("end")).toInt(-1)))
            return finish(ewdtext::damaged);
    }

    doc.setPageSetup(*pageSetup);
    const QJsonObject watermark = description->value(QStringLiteral("watermark")).toObject();
    Watermark w;
    w.text = watermark.value(QStringLiteral("text")).toString();
    w.font = fontFromJson(watermark.value(QStringLiteral("font")).toObject());
    w.colour = quint32(watermark.value(QStringLiteral("colour")).toInteger(0)) & 0xffffff;
    w.option = watermark.value(QStringLiteral("option")).toBool();
    doc.setWatermark(w);
    doc.setStrokes(*strokes);
    return finish({});
}

} // namespace corvalen::doc
