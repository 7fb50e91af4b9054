#include "pagerenderer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

#include <QtGui/private/qtextengine_p.h>

#include <climits>
#include <limits>
#include <cmath>

namespace corvalen::doc {

namespace detail {

/**
 * The font to give a painter so that text comes out in layout units (points): a painter resolves
 * point sizes for its own device, the screen's or the printer's, before its transformation applies.
 */
QFont fontForPainter(QFont font, const QPainter &painter)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    if (font.pointSizeF() > 0 && dpi > 0)
        font.setPointSizeF(font.pointSizeF() * 72.0 / dpi);
    return font;
}

/** Draws a page-number field with the number of the page it is drawn on. */
class PageNumberObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PageNumberObject(QObject *parent) : QObject(parent) {}

    QTextDocument *body = nullptr;
    double bodyHeight = 1;
    /** The page being drawn, for header and footer; the body's fields find theirs by position. */
    int currentPage = 0;

    /** The field's own format over the document's default font, as its neighbouring text has. */
    static QFont fieldFont(QTextDocument *doc, const QTextFormat &format)
    {
        return format.toCharFormat().font().resolve(doc->defaultFont());
    }

    /** Digits of the record's last page number: every field has room for as many. */
    int digits = 1;

    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QFontMetricsF fm(fieldFont(doc, format), doc->documentLayout()->paintDevice());
        // As tall as the text above its baseline, so a field never makes its line taller; as wide as
        // the widest number the record has, so "第 100 页" never runs into the text after it.
        double widest = 0;
        for (char16_t d = u'0'; d <= u'9'; ++d)
            widest = qMax(widest, fm.horizontalAdvance(QChar(d)));
        return {widest * digits, fm.ascent()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                    const QTextFormat &format) override
    {
        int page = currentPage;
        if (doc == body)
            page = qMax(0, int(std::floor(rect.center().y() / bodyHeight)));
        const QTextCharFormat cf = format.toCharFormat();
        painter->save();
        const QFont font = fieldFont(doc, format);
        painter->setFont(fontForPainter(font, *painter));
        const QBrush fg = cf.foreground();
        painter->setPen(fg.style() == Qt::NoBrush ? QColor(Qt::black) : fg.color());
        // The object stands on the baseline, so its bottom edge is where the digits stand.
        const QFontMetricsF fm(font, doc->documentLayout()->paintDevice());
        const QString number = QString::number(page + 1);
        const double x = rect.center().x() - fm.horizontalAdvance(number) / 2;
        painter->drawText(QPointF(x, rect.bottom()), number);
        painter->restore();
    }
};

} // namespace detail

int PointsDevice::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth: return 595;
    case PdmHeight: return 842;
    case PdmWidthMM: return 210;
    case PdmHeightMM: return 297;
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 72;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
    }
}

namespace {

/** True when chars holds a right-to-left letter, the only kind that turns a paragraph right to left. */
bool hasRightToLeft(const QChar *chars, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = chars[i].unicode();
        if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            ++i;
        }
        const QChar::Direction d = QChar::direction(code);
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
    }
    return false;
}

bool hasRightToLeft(const QTextDocument *text, int position, int length)
{
    const int end = position + length;
    for (QTextBlock b = text->findBlock(position); b.isValid() && b.position() < end; b = b.next()) {
        const QString t = b.text();
        const int from = qMax(0, position - b.position());
        const int to = qMin(int(t.size()), end - b.position());
        if (from < to && hasRightToLeft(t.constData() + from, to - from))
            return true;
    }
    return false;
}

/**
 * A paragraph with no right-to-left letter runs left to right. Qt finds a paragraph's direction by
 * reading its text each time it lays the paragraph out, and after an edit near the top of a long
 * record it lays out every paragraph that crosses a page break, so a text without such letters is
 * told its direction outright: the same layout, without reading every paragraph again. The first
 * right-to-left letter gives the finding back to Qt.
 */
void setDirectionFor(QTextDocument *text, bool rightToLeftLetters)
{
    const Qt::LayoutDirection wanted = rightToLeftLetters ? Qt::LayoutDirectionAuto : Qt::LeftToRight;
    QTextOption option = text->defaultTextOption();
    if (option.textDirection() == wanted)
        return;
    option.setTextDirection(wanted);
    text->setDefaultTextOption(option);
}

} // namespace

PageGeometry PageGeometry::fromSetup(const PageSetup &setup, double headerHeight, double footerHeight)
{
    PageGeometry g;
    QSizeF mm = QPageSize(setup.paper).size(QPageSize::Millimeter);
    if (setup.orientation == QPageLayout::Landscape)
        mm.transpose();
    g.paper = mm * PointsPerMm;
    const QMarginsF m = setup.marginsMm * PointsPerMm;
    // Margins that leave no room are narrowed so that a page always holds a line.
    double left = m.left(), right = m.right(), top = m.top(), bottom = m.bottom();
    constexpr double gap = 6; // between a header or footer and the body
    const double headerTop = qBound(0.0, setup.headerDistanceMm * PointsPerMm, top);
    const double footerDistance = qBound(0.0, setup.footerDistanceMm * PointsPerMm, bottom);
    if (headerHeight > 0)
        top = qMax(top, headerTop + headerHeight + gap);
    if (footerHeight > 0)
        bottom = qMax(bottom, footerDistance + footerHeight + gap);
    if (left + right > g.paper.width() - 36) {
        const double f = (g.paper.width() - 36) / qMax(1.0, left + right);
        left *= f;
        right *= f;
    }
    if (top + bottom > g.paper.height() - 36) {
        const double f = (g.paper.height() - 36) / qMax(1.0, top + bottom);
        top *= f;
        bottom *= f;
    }
    // Qt's layout breaks pages at multiples of the page height in 1/64 units; a body area in those
    // units keeps every page break where the renderer cuts its slices, however many pages.
    const double width = std::floor((g.paper.width() - left - right) * 64) / 64;
    const double height = std::floor((g.paper.height() - top - bottom) * 64) / 64;
    g.body = QRectF(left, top, width, height);
    g.headerTop = qMin(headerTop, top);
    g.footerBottom = g.paper.height() - qMin(footerDistance, bottom);
    return g;
}

PageRenderer::PageRenderer(EwdDocument &doc, QObject *parent)
    : QObject(parent), m_doc(doc), m_device(std::make_unique<PointsDevice>())
{
    m_pageNumbers = new detail::PageNumberObject(this);
    m_pageNumbers->body = doc.body();
    for (QTextDocument *text : {doc.body(), doc.header(), doc.footer()}) {
        connect(text, &QTextDocument::contentsChange, this,
                [this, text](int position, int removed, int added) {
                    onContentsChange(text, position, removed, added);
                });
        // Qt reports the size after every edit (from a timer), whether it changed or not, and the
        // body's size with every line. Only a change of pages (or of a header's or footer's size)
        // is one of the layout: the edit's own repaint has shown the rest.
        connect(text->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this, text](const QSizeF &size) {
                    if (text == m_doc.body())
                        fitPageNumbers();
                    const QSizeF measure = text == m_doc.body() ? QSizeF(size.width(), pageCount()) : size;
                    QSizeF &reported = m_reportedSizes[text];
                    if (measure == reported)
                        return;
                    reported = measure;
                    Q_EMIT layoutChanged();
                });
    }
    for (QTextDocument *text : {doc.header(), doc.footer()}) {
        connect(text->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &PageRenderer::refreshGeometry);
        connect(text, &QTextDocument::contentsChanged, this, &PageRenderer::refreshGeometry);
    }
    connect(&doc, &EwdDocument::decorationChanged, this, [this] {
        refreshGeometry();
        Q_EMIT layoutChanged();
    });
    prepare();
}

PageRenderer::~PageRenderer()
{
    // The documents may outlive us; they must not keep a pointer to our device.
    for (QTextDocument *text : {m_doc.body(), m_doc.header(), m_doc.footer()}) {
        if (text->documentLayout()->paintDevice() == m_device.get())
            text->documentLayout()->setPaintDevice(nullptr);
    }
}

void PageRenderer::setUpText(QTextDocument *text, bool paginated)
{
    const bool wasModified = text->isModified();
    QAbstractTextDocumentLayout *layout = text->documentLayout();
    if (layout->paintDevice() != m_device.get())
        layout->setPaintDevice(m_device.get());
    layout->registerHandler(PageNumberObjectType, m_pageNumbers);
    if (!text->useDesignMetrics())
        text->setUseDesignMetrics(true);
    if (text->documentMargin() != 0)
        text->setDocumentMargin(0);
    setDirectionFor(text, hasRightToLeft(text, 0, text->characterCount()));
    const QSizeF size(m_geometry.body.width(), paginated ? m_geometry.body.height() : -1);
    if (text->pageSize() != size)
        text->setPageSize(size);
    text->setModified(wasModified);
}

PageGeometry PageRenderer::computeGeometry()
{
    // Header and footer are as wide as the body, which the top and bottom margins do not change.
    const PageGeometry plain = PageGeometry::fromSetup(m_doc.pageSetup());
    auto height = [&](QTextDocument *text) {
        if (text->pageSize().width() != plain.body.width())
            text->setPageSize(QSizeF(plain.body.width(), -1));
        return text->isEmpty() ? 0.0 : text->documentLayout()->documentSize().height();
    };
    return PageGeometry::fromSetup(m_doc.pageSetup(), height(m_doc.header()), height(m_doc.footer()));
}

void PageRenderer::refreshGeometry()
{
    if (m_inGeometry)
        return;
    if (computeGeometry() != m_geometry) {
        applyGeometry();
        Q_EMIT layoutChanged();
    }
}

void PageRenderer::applyGeometry()
{
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    // Setting the layout up is no edit of the record: its modified flag stays as it was.
    const bool wasModified = m_doc.isModified();
    m_geometry = computeGeometry();
    m_pageNumbers->bodyHeight = m_geometry.body.height();
    // A new text width re-breaks every line, so the spacing of distributed last lines is stale.
    for (QTextDocument *text : {m_doc.body(), m_doc.header(), m_doc.footer()}) {
        for (QTextBlock b = text->begin(); b.isValid(); b = b.next()) {
            if (b.layout() && !b.layout()->formats().isEmpty())
                b.layout()->clearFormats();
        }
    }
    setUpText(m_doc.body(), true);
    setUpText(m_doc.header(), false);
    setUpText(m_doc.footer(), false);
    fitPageNumbers();
    m_distributeDirty = true;
    if (m_doc.isModified() != wasModified)
        m_doc.setModified(wasModified);
    m_inGeometry = false;
}

void PageRenderer::fitPageNumbers()
{
    const int digits = int(QString::number(pageCount()).size());
    if (digits == m_pageNumbers->digits)
        return;
    m_pageNumbers->digits = digits;
    // Header and footer are a few lines, laid out again at once; a field in the body takes the
    // width when its paragraph is next laid out.
    for (QTextDocument *text : {m_doc.header(), m_doc.footer()}) {
        if (!text->isEmpty())
            text->markContentsDirty(0, text->characterCount());
    }
}

void PageRenderer::prepare()
{
    applyGeometry();
    Q_EMIT layoutChanged();
}

int PageRenderer::pageCount() const
{
    return qMax(1, m_doc.body()->pageCount());
}

int PageRenderer::pageOfPosition(int position) const
{
    QTextCursor c(m_doc.body());
    c.setPosition(qBound(0, position, m_doc.body()->characterCount() - 1));
    const QTextBlock block = c.block();
    const QTextLayout *layout = block.layout();
    const QRectF br = m_doc.body()->documentLayout()->blockBoundingRect(block);
    double y = br.top();
    if (layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        if (line.isValid())
            y = br.top() + line.y() + line.height() / 2;
    }
    return qBound(0, int(std::floor(y / m_geometry.body.height())), pageCount() - 1);
}

QRectF PageRenderer::bodyToPage(const QRectF &docRect, int *page) const
{
    const double h = m_geometry.body.height();
    const int p = qMax(0, int(std::floor((docRect.top() + qMin(docRect.height(), h) / 2) / h)));
    if (page)
        *page = p;
    return docRect.translated(m_geometry.body.left(), m_geometry.body.top() - p * h);
}

QPointF PageRenderer::pageToBody(int page, const QPointF &pagePoint) const
{
    const double h = m_geometry.body.height();
    const double y = qBound(0.0, pagePoint.y() - m_geometry.body.top(), h - 0.01);
    return {pagePoint.x() - m_geometry.body.left(), page * h + y};
}

QRectF PageRenderer::headerRect() const
{
    const double height = qMax(m_doc.header()->documentLayout()->documentSize().height(), 12.0);
    return {m_geometry.body.left(), m_geometry.headerTop, m_geometry.body.width(), height};
}

QRectF PageRenderer::footerRect() const
{
    const double height = qMax(m_doc.footer()->documentLayout()->documentSize().height(), 12.0);
    return {m_geometry.body.left(), m_geometry.footerBottom - height, m_geometry.body.width(), height};
}

void PageRenderer::onContentsChange(QTextDocument *text, int position, int removed, int added)
{
    if (m_distributing)
        return;
    Q_UNUSED(removed);
    if (added > 0 && text->defaultTextOption().textDirection() != Qt::LayoutDirectionAuto
        && hasRightToLeft(text, position, added))
        setDirectionFor(text, true);
    // Spacing given to a distributed last line belongs to the old text of its block.
    QTextBlock b = text->findBlock(position);
    const QTextBlock last = text->findBlock(position + added);
    while (b.isValid()) {
        if (b.layout() && !b.layout()->formats().isEmpty()) {
            b.layout()->clearFormats();
            m_distributing = true;
            text->markContentsDirty(b.position(), b.length());
            m_distributing = false;
        }
        if (b.blockFormat().boolProperty(DistributedAlignmentProperty))
            m_distributeDirty = true;
        if (b == last)
            break;
        b = b.next();
    }
}

namespace {

/**
 * Gives a laid-out block new format ranges and lays its lines out again where they were. Spacing
 * that fills a distributed last line moves nothing, so the rest of the document keeps its layout
 * and the document is not told of a change (which would lay everything after the block out again).
 * False when the lines would break differently; the caller then has the document relay it.
 */
bool setFormatsInPlace(QTextLayout *layout, const QList<QTextLayout::FormatRange> &ranges)
{
    struct Line {
        QPointF position;
        qreal width;
        int start, length;
        bool leading;
    };
    QList<Line> lines;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine l = layout->lineAt(i);
        lines.append({l.position(), l.width(), l.textStart(), l.textLength(), l.leadingIncluded()});
    }
    layout->engine()->setFormats(ranges);
    layout->beginLayout();
    bool same = true;
    for (const Line &old : lines) {
        QTextLine l = layout->createLine();
        if (!l.isValid()) {
            same = false;
            break;
        }
        l.setLeadingIncluded(old.leading);
        l.setLineWidth(old.width);
        l.setPosition(old.position);
        same = same && l.textStart() == old.start && l.textLength() == old.length;
    }
    if (same && layout->createLine().isValid())
        same = false;
    layout->endLayout();
    return same;
}

} // namespace

void PageRenderer::distribute(QTextDocument *text, double top, double bottom) const
{
    auto *self = const_cast<PageRenderer *>(this);
    QAbstractTextDocumentLayout *docLayout = text->documentLayout();
    QTextBlock b = text->begin();
    if (top > 0) {
        // The slice starts with the block at its top edge, or the one before it that runs into it.
        b = text->findBlock(qMax(0, docLayout->hitTest(QPointF(0, top), Qt::FuzzyHit)));
        if (b.previous().isValid())
            b = b.previous();
    }
    for (; b.isValid(); b = b.next()) {
        const QRectF box = docLayout->blockBoundingRect(b); // lays the block out if it is not yet
        if (box.top() > bottom)
            break;
        if (!b.blockFormat().boolProperty(DistributedAlignmentProperty))
            continue;
        QTextLayout *layout = b.layout();
        if (!layout || layout->lineCount() == 0 || !layout->formats().isEmpty())
            continue;
        const QTextLine line = layout->lineAt(layout->lineCount() - 1);
        QString lineText = b.text().mid(line.textStart(), line.textLength());
        while (!lineText.isEmpty() && lineText.back().isSpace())
            lineText.chop(1);
        const int gaps = int(lineText.size()) - 1;
        const double room = line.width() - line.naturalTextWidth() - 0.5;
        if (gaps < 1 || room <= 0.5)
            continue;
        // Spacing in percent of each glyph's advance: Qt's document layout on a device of its own
        // drops absolute spacing given through added formats, but keeps percentages.
        const int lineStart = line.textStart();
        const int spacedEnd = lineStart + gaps;
        const double spacedWidth = line.cursorToX(spacedEnd) - line.cursorToX(lineStart);
        if (spacedWidth <= 0)
            continue;
        const double percent = 100.0 * (spacedWidth + room) / spacedWidth;
        QList<QTextLayout::FormatRange> ranges;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int start = qMax(lineStart, f.position() - b.position());
            const int end = qMin(spacedEnd, f.position() - b.position() + f.length());
            if (start >= end)
                continue;
            QTextCharFormat spacing;
            spacing.setFontLetterSpacingType(QFont::PercentageSpacing);
            spacing.setFontLetterSpacing(percent);
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = end - start;
            range.format = spacing;
            ranges.append(range);
        }
        if (ranges.isEmpty() || setFormatsInPlace(layout, ranges))
            continue;
        layout->setFormats(ranges);
        self->m_distributing = true;
        text->markContentsDirty(b.position(), b.length());
        self->m_distributing = false;
    }
}

void PageRenderer::distributeAll() const
{
    if (!m_distributeDirty)
        return;
    m_distributeDirty = false;
    for (QTextDocument *text : {m_doc.body(), m_doc.header(), m_doc.footer()})
        distribute(text, 0, std::numeric_limits<double>::infinity());
}

void PageRenderer::drawFlow(QPainter &painter, QTextDocument *text,
                            QAbstractTextDocumentLayout::PaintContext ctx, const QRectF &clip) const
{
    // Paper is always white with black text, whatever the desktop's colours.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    ctx.palette.setColor(QPalette::Base, Qt::white);
    // On screen only the part the window asked for is drawn (a keystroke repaints a line, not the
    // pages in sight); an empty clip would mean everything to Qt, so nothing in sight draws nothing.
    QRectF visible = clip;
    if (const QPaintEngine *engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty()) {
        const QRectF exposed = painter.deviceTransform().inverted().mapRect(QRectF(engine->systemClip().boundingRect()));
        visible = visible.intersected(exposed.adjusted(-1, -1, 1, 1));
        if (visible.isEmpty())
            return;
    }
    ctx.clip = visible;
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    text->documentLayout()->draw(&painter, ctx);
    painter.restore();
}

void PageRenderer::drawWatermark(QPainter &painter) const
{
    const Watermark wm = m_doc.watermark();
    if (wm.text.isEmpty())
        return;
    QFont font(wm.font.face);
    font.setPointSizeF(wm.font.size > 0 ? wm.font.size : 72);
    font.setBold(wm.font.bold);
    const QSizeF paper = m_geometry.paper;
    const double diagonal = std::hypot(paper.width(), paper.height());
    QFontMetricsF fm(font, m_device.get());
    const double width = fm.horizontalAdvance(wm.text);
    if (width > diagonal * 0.9) {
        font.setPointSizeF(font.pointSizeF() * diagonal * 0.9 / width);
        fm = QFontMetricsF(font, m_device.get());
    }
    painter.save();
    painter.translate(paper.width() / 2, paper.height() / 2);
    painter.rotate(-std::atan2(paper.height(), paper.width()) * 180 / M_PI);
    painter.setFont(detail::fontForPainter(font, painter));
    painter.setPen(wm.qcolor());
    const double w = fm.horizontalAdvance(wm.text);
    painter.drawText(QPointF(-w / 2, (fm.ascent() - fm.descent()) / 2), wm.text);
    painter.restore();
}

void PageRenderer::drawStrokes(QPainter &painter, int pageIndex) const
{
    const QList<PenStroke> strokes = m_doc.strokes();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PenStroke &s : strokes) {
        if (s.page != pageIndex || s.pointsMm.isEmpty())
            continue;
        QPen pen(s.colour, qMax(0.1, s.widthMm) * PointsPerMm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        if (s.pointsMm.size() == 1) {
            painter.drawPoint(s.pointsMm.first() * PointsPerMm);
            continue;
        }
        QPainterPath path(s.pointsMm.first() * PointsPerMm);
        for (qsizetype i = 1; i < s.pointsMm.size(); ++i)
            path.lineTo(s.pointsMm.at(i) * PointsPerMm);
        painter.drawPath(path);
    }
    painter.restore();
}

void PageRenderer::renderPage(QPainter &painter, int pageIndex, const Contexts &contexts, bool paper) const
{
    // Distributed lines get their spacing as their page is drawn, so 全匀齐 on a long record costs
    // one layout and the pages in sight.
    const double sliceTop = pageIndex * m_geometry.body.height();
    distribute(m_doc.body(), sliceTop, sliceTop + m_geometry.body.height());
    for (QTextDocument *text : {m_doc.header(), m_doc.footer()})
        distribute(text, 0, std::numeric_limits<double>::infinity());
    const PageGeometry &g = m_geometry;
    const QRectF sheet(QPointF(0, 0), g.paper);
    painter.save();
    painter.setClipRect(sheet, Qt::IntersectClip);
    if (paper)
        painter.fillRect(sheet, Qt::white);
    const bool watermarkOnTop = m_doc.watermark().option;
    if (!watermarkOnTop)
        drawWatermark(painter);

    m_pageNumbers->currentPage = pageIndex;
    // header
    painter.save();
    painter.translate(g.body.left(), g.headerTop);
    drawFlow(painter, m_doc.header(), contexts.hasHeader ? contexts.header : QAbstractTextDocumentLayout::PaintContext(),
             QRectF(-g.body.left(), -g.headerTop, g.paper.width(), g.paper.height()));
    painter.restore();
    // footer
    const QRectF footer = footerRect();
    painter.save();
    painter.translate(footer.topLeft());
    drawFlow(painter, m_doc.footer(), contexts.hasFooter ? contexts.footer : QAbstractTextDocumentLayout::PaintContext(),
             QRectF(-footer.left(), -footer.top(), g.paper.width(), g.paper.height()));
    painter.restore();

    // body slice
    const double h = g.body.height();
    painter.save();
    painter.translate(g.body.left(), g.body.top() - pageIndex * h);
    drawFlow(painter, m_doc.body(), contexts.hasBody ? contexts.body : QAbstractTextDocumentLayout::PaintContext(),
             QRectF(-g.body.left(), pageIndex * h, g.paper.width(), h));
    painter.restore();

    if (contexts.active != Contexts::Body) {
        // Editing a header or footer: the body steps back and the edited area is outlined.
        painter.fillRect(g.body, QColor(255, 255, 255, 150));
        QPen dash(QColor(90, 120, 200), 0.6, Qt::DashLine);
        painter.setPen(dash);
        painter.setBrush(Qt::NoBrush);
        const QRectF area = contexts.active == Contexts::Header ? headerRect() : footerRect();
        painter.drawRect(area.adjusted(-3, -3, 3, 3));
    }
    drawStrokes(painter, pageIndex);
    if (watermarkOnTop)
        drawWatermark(painter);
    painter.restore();
}

} // namespace corvalen::doc

#include "pagerenderer.moc"
