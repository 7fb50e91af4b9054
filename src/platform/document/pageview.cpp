/*
 * Shows the document's pages stacked down a scroll area with gaps between them, draws each through
 * the page renderer, and hands keyboard, mouse, drag and input-method events to one of three Qt
 * text controls (body, header or footer), chosen by the current edit area. A viewport point
 * becomes text coordinates through hitAt and textPoint, and the controls' update and visibility
 * rectangles come back through textRectToViewport. Pen mode bypasses the controls: points are
 * collected in millimetres on one page and committed as a stroke with its own step in the body's
 * undo history. The body's contentsChange and contentsChanged pair keeps m_changeTop, so a repaint
 * after an edit covers only the part from the edit down.
 */
#include "pageview.h"

#include "editlimits.h"
#include "ewddocument.h"
#include "pagerenderer.h"

#include <QtWidgets/private/qwidgettextcontrol_p.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>
#include <functional>

namespace corvalen::doc {

namespace {

constexpr double PageGap = 16; // pixels between pages and around them

/** A pen stroke as one step of the body's undo history, so Ctrl+Z takes it back like typing. */
class StrokeUndo : public QAbstractUndoItem {
public:
    // Keeps the whole stroke list from before and after the change, so undo and redo replace the
    // list rather than removing one stroke; it holds a reference, so the document must outlive
    // this item.
    StrokeUndo(EwdDocument &doc, QList<PenStroke> before, QList<PenStroke> after)
        : m_doc(doc), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_doc.setStrokes(m_before); }
    void redo() override { m_doc.setStrokes(m_after); }

private:
    EwdDocument &m_doc;
    QList<PenStroke> m_before;
    QList<PenStroke> m_after;
};

/**
 * Enter as a word processor does it: the new paragraph keeps the paragraph's format and the
 * character format of the text where Enter was pressed. Qt's own control drops both after an empty
 * line (and then swallows the Enter) and the character format after a heading, so what the doctor
 * types next would come out in the default face and size. A heading's level does not carry over:
 * the new paragraph is ordinary text in the heading's format. In a list Qt's own handling stays,
 * where Enter on an empty item ends the list.
 */
bool insertParagraph(QTextCursor &cursor)
{
    // Returning false makes processEvent hand the key to QWidgetTextControl's own handling.
    if (cursor.currentList())
        return false;
    QTextBlockFormat blockFormat = cursor.blockFormat();
    // This property marks a paragraph drawn as a horizontal rule; copied, it would make the new
    // paragraph a rule as well.
    blockFormat.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    blockFormat.clearProperty(QTextFormat::HeadingLevel);
    QTextCharFormat charFormat = cursor.charFormat();
    // Merging into an empty format copies every property; the object properties are then cleared,
    // so the new paragraph's text is plain text in the same face, not another picture or field.
    if (charFormat.isImageFormat() || charFormat.objectType() != QTextFormat::NoObject) {
        // After a picture or a page-number field: the text's format without the object.
        QTextCharFormat text;
        text.merge(charFormat);
        for (int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
                             int(QTextFormat::ImageHeight), int(QTextFormat::ImageQuality)})
            text.clearProperty(property);
        charFormat = text;
    }
    // The cursor ends at the start of the new block; the caller hands it back to the control.
    cursor.insertBlock(blockFormat, charFormat);
    return true;
}

/**
 * Qt's text control, plus pictures from the clipboard or a drop: a screenshot pasted into a record
 * is embedded in the document, so it is saved with it and prints; and Enter keeps the format.
 */
class RecordTextControl : public QWidgetTextControl {
public:
    RecordTextControl(EwdDocument &doc, QTextDocument *text, QObject *parent)
        : QWidgetTextControl(text, parent), m_doc(doc)
    {
    }
    // A bare image is accepted on top of whatever Qt accepts, so pasting or dropping a picture is
    // offered.
    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return source->hasImage() || QWidgetTextControl::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        // A read-only view ignores pasted or dropped data.
        if (!(textInteractionFlags() & Qt::TextEditable))
            return;
        // Data that also carries HTML goes through the checked path below, so its text and
        // formatting are kept.
        if (source->hasImage() && !source->hasHtml()) {
            const QImage image = qvariant_cast<QImage>(source->imageData());
            // A null image never reaches addPicture; an empty name, from either case, falls
            // through to the checked insertion.
            const QString name = image.isNull() ? QString() : m_doc.addPicture(image);
            if (!name.isEmpty()) {
                QTextCursor c = textCursor();
                // The edit block makes the picture a single undo step.
                c.beginEditBlock();
                insertPicture(c, name);
                c.endEditBlock();
                setTextCursor(c);
                return;
            }
        }
        // Only what keeps the record savable goes in (editlimits.h).
        QTextCursor c = textCursor();
        // The returned refusal text is empty when nothing was refused; the cursor is set back
        // afterwards, so the caret lands where the insertion left it.
        const QString refusal = insertMimeDataChecked(m_doc, c, source);
        setTextCursor(c);
        ensureCursorVisible();
        // Without a callback a refusal goes unreported.
        if (!refusal.isEmpty() && refused)
            refused(refusal);
    }
    // Set by PageView to emit editRefused.
    std::function<void(const QString &)> refused;

    using QWidgetTextControl::processEvent;
    // Enter is taken before Qt's own control sees it, and only while the text is editable.
    void processEvent(QEvent *event, const QTransform &transform, QWidget *contextWidget) override
    {
        if (event->type() == QEvent::KeyPress && (textInteractionFlags() & Qt::TextEditable)
            && static_cast<QKeyEvent *>(event) == QKeySequence::InsertParagraphSeparator) {
            QTextCursor c = textCursor();
            if (insertParagraph(c)) {
                setTextCursor(c);
                ensureCursorVisible();
                // Accepting the event tells PageView::keyPressEvent not to pass it on to the
                // scroll area.
                event->accept();
                return;
            }
        }
        QWidgetTextControl::processEvent(event, transform, contextWidget);
    }

private:
    EwdDocument &m_doc;
};

} // namespace

PageView::PageView(EwdDocument &doc, PageRenderer &renderer, QWidget *parent)
    : QAbstractScrollArea(parent), m_doc(doc), m_renderer(renderer)
{
    setObjectName(QStringLiteral("pageView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // paintEvent covers its whole update region (grey around the pages, the renderer's white sheet
    // on them), so Qt need not clear the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);

    // Children of the view; all three keep their own cursor, and only the active one receives
    // events.
    m_body = new RecordTextControl(doc, doc.body(), this);
    m_header = new RecordTextControl(doc, doc.header(), this);
    m_footer = new RecordTextControl(doc, doc.footer(), this);
    const std::pair<QWidgetTextControl *, Area> controls[] = {{m_body, Body}, {m_header, Header}, {m_footer, Footer}};
    for (auto [c, area] : controls) {
        // A plain copy of the area so the lambdas below can capture it.
        const Area a = area;
        c->setPalette(palette());
        static_cast<RecordTextControl *>(c)->refused = [this](const QString &message) { Q_EMIT editRefused(message); };
        // Each control's signals carry its area, so its rectangles are mapped with that area's
        // placement.
        connect(c, &QWidgetTextControl::updateRequest, this, [this, a](const QRectF &r) { onUpdateRequest(a, r); });
        connect(c, &QWidgetTextControl::visibilityRequest, this,
                [this, a](const QRectF &r) { onVisibilityRequest(a, r); });
        connect(c, &QWidgetTextControl::microFocusChanged, this, [this] { updateMicroFocus(); });
    }
    // Qt reports a new paragraph as a change of the whole text; what lies above the edited
    // paragraph (or above the table it sits in, whose cells may align anew, and the table's border)
    // stays where it was: everything down from the end of the paragraph before it. The signals
    // bracket the edit's layout, so only the layout's own reports are narrowed.
    QTextDocument *body = doc.body();
    // Several reports may come within one edit; the lowest top of them all is kept.
    connect(body, &QTextDocument::contentsChange, this, [this, body](int from, int, int) {
        const QTextBlock block = body->findBlock(from);
        QTextFrame *frame = QTextCursor(block).currentFrame();
        // Climbs to the outermost frame directly under the root, so an edit in a nested table is
        // measured from the top-level table.
        while (frame && frame->parentFrame() && frame->parentFrame() != body->rootFrame())
            frame = frame->parentFrame();
        // Outside a table the line before the edit is the previous block's bottom.
        QTextBlock before = block.previous();
        if (frame && frame != body->rootFrame()) {
            // The table's first cell begins a block of its own at the table's start mark.
            before = body->findBlock(frame->firstPosition() - 1);
            // Steps back past blocks that begin at or after the table's start mark, to the last
            // block before the table.
            while (before.isValid() && before.position() >= frame->firstPosition() - 1)
                before = before.previous();
        }
        // With no block before, the change reaches from the top of the body.
        const double top = before.isValid() ? body->documentLayout()->blockBoundingRect(before).bottom() : 0.0;
        m_changeTop = qMin(m_changeTop, top);
    });
    // Once the edit is over the top is reset, so later large update requests are no longer
    // narrowed.
    connect(body, &QTextDocument::contentsChanged, this,
            [this] { m_changeTop = std::numeric_limits<double>::infinity(); });
    // Pagination may change the page count and with it the scroll range.
    connect(&renderer, &PageRenderer::layoutChanged, this, [this] {
        updateScrollBars();
        viewport()->update();
    });
    updateInteraction();
    updateScrollBars();
}

PageView::~PageView() = default;

QWidgetTextControl *PageView::control(Area area) const
{
    switch (area) {
    case Header: return m_header;
    case Footer: return m_footer;
    case Body: break;
    }
    return m_body;
}

QWidgetTextControl *PageView::activeControl() const
{
    return control(m_area);
}

QTextCursor PageView::textCursor() const
{
    return activeControl()->textCursor();
}

void PageView::setTextCursor(const QTextCursor &cursor)
{
    activeControl()->setTextCursor(cursor);
}

QTextCursor PageView::bodyCursor() const
{
    return m_body->textCursor();
}

// Pixels per point: at 100 % zoom and 96 logical dpi, 96 / 72 ≈ 1.333.
double PageView::scale() const
{
    return m_zoom / 100.0 * logicalDpiY() / 72.0;
}

double PageView::pitch() const
{
    return m_renderer.geometry().paper.height() * scale() + PageGap;
}

QPointF PageView::pageOrigin(int page) const
{
    const double pw = m_renderer.geometry().paper.width() * scale();
    const double vw = viewport()->width();
    // The page is centred while it and both gaps fit; otherwise it starts one gap from the left
    // and moves with the horizontal scroll bar.
    const double x = pw + 2 * PageGap <= vw ? (vw - pw) / 2 : PageGap - horizontalScrollBar()->value();
    // Flooring puts page edges on whole pixels, so the border, the shadow and the dirty rectangles
    // line up.
    return {std::floor(x), std::floor(PageGap + page * pitch() - verticalScrollBar()->value())};
}

QRect PageView::pageRect(int page) const
{
    const QSizeF paper = m_renderer.geometry().paper * scale();
    // toAlignedRect rounds outward, so the rectangle covers every pixel of the sheet.
    return QRectF(pageOrigin(page), paper).toAlignedRect();
}

int PageView::currentPage() const
{
    // The page whose pitch slot holds the viewport's middle, in content coordinates.
    const double middle = verticalScrollBar()->value() + viewport()->height() / 2.0 - PageGap;
    return qBound(0, int(std::floor(middle / pitch())), m_renderer.pageCount() - 1);
}

PageView::Hit PageView::hitAt(const QPointF &vp) const
{
    Hit h;
    // Subtracting half a gap less than a whole one puts the boundary between two pages in the
    // middle of the gap: with a pitch of 1138.7, content y 1146 still hits page 0 and 1147 hits
    // page 1, whose top is at 1154.7.
    const double y = vp.y() + verticalScrollBar()->value() - PageGap + PageGap / 2;
    h.page = qBound(0, int(std::floor(y / pitch())), m_renderer.pageCount() - 1);
    h.pagePoint = (vp - pageOrigin(h.page)) / scale();
    const QRectF body = m_renderer.geometry().body;
    // The zone comes from the height only: points beside the body in the side margins count as
    // neither header nor footer.
    if (h.pagePoint.y() < body.top())
        h.zone = Header;
    else if (h.pagePoint.y() > body.bottom())
        h.zone = Footer;
    return h;
}

QPointF PageView::textPoint(Area area, const Hit &hit) const
{
    switch (area) {
    // Header and footer are laid out once and drawn at the same rectangle on every page, so the
    // page point less that rectangle's corner is the text point.
    case Header: return hit.pagePoint - m_renderer.headerRect().topLeft();
    case Footer: return hit.pagePoint - m_renderer.footerRect().topLeft();
    case Body: break;
    }
    // The body depends on the page; pageToBody clamps into that page's slice.
    return m_renderer.pageToBody(hit.page, hit.pagePoint);
}

QTransform PageView::transformFor(Area area, const QPointF &vp) const
{
    const QPointF tp = textPoint(area, hitAt(vp));
    // The translation maps only vp itself exactly onto its text point; it is rebuilt for every
    // event from that event's own position, so the scale need not be in it.
    return QTransform::fromTranslate(tp.x() - vp.x(), tp.y() - vp.y());
}

QRectF PageView::textRectToViewport(Area area, const QRectF &rect) const
{
    QRectF onPage;
    // Header and footer rectangles are placed on m_hfPage, the page being edited; for the body,
    // bodyToPage sets the page.
    int page = m_hfPage;
    switch (area) {
    case Header: onPage = rect.translated(m_renderer.headerRect().topLeft()); break;
    case Footer: onPage = rect.translated(m_renderer.footerRect().topLeft()); break;
    case Body: onPage = m_renderer.bodyToPage(rect, &page); break;
    }
    const double s = scale();
    const QPointF o = pageOrigin(page);
    return {o.x() + onPage.x() * s, o.y() + onPage.y() * s, onPage.width() * s, onPage.height() * s};
}

void PageView::updateScrollBars()
{
    const int pages = m_renderer.pageCount();
    const QSizeF paper = m_renderer.geometry().paper * scale();
    // The top gap plus one pitch per page, each pitch holding the gap below its page.
    const int contentHeight = int(std::ceil(PageGap + pages * pitch()));
    const int contentWidth = int(std::ceil(paper.width() + 2 * PageGap));
    verticalScrollBar()->setRange(0, qMax(0, contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // One step scrolls 20 points of paper, whatever the zoom.
    verticalScrollBar()->setSingleStep(qMax(1, int(20 * scale())));
    horizontalScrollBar()->setRange(0, qMax(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(qMax(1, int(20 * scale())));
}

void PageView::updateInteraction()
{
    const Qt::TextInteractionFlags flags = m_editable
        ? Qt::TextEditorInteraction
        : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    for (QWidgetTextControl *c : {m_body, m_header, m_footer}) {
        c->setTextInteractionFlags(flags);
        // Only the active control gets focus, and only while the view has it.
        c->setFocus(c == activeControl() && hasFocus());
    }
    viewport()->update();
}

void PageView::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    // Leaving edit mode cancels a stroke in progress.
    if (!editable)
        m_stroking = false;
    setAttribute(Qt::WA_InputMethodEnabled, editable);
    updateInteraction();
}

void PageView::setZoom(int percent)
{
    // The zoom is bounded to 10–500 %.
    percent = qBound(10, percent, 500);
    if (percent == m_zoom)
        return;
    // qMax keeps the ratio from dividing by zero.
    const double oldHeight = qMax(1.0, PageGap + m_renderer.pageCount() * pitch());
    // The viewport's middle is kept at the same fraction of the content height: if it sat 47 %
    // down before the zoom, it sits 47 % down after it.
    const double ratio = (verticalScrollBar()->value() + viewport()->height() / 2.0) / oldHeight;
    m_zoom = percent;
    // The range is updated first, so the new value is not clamped to the old range.
    updateScrollBars();
    const double newHeight = PageGap + m_renderer.pageCount() * pitch();
    verticalScrollBar()->setValue(int(ratio * newHeight - viewport()->height() / 2.0));
    viewport()->update();
    updateMicroFocus();
    Q_EMIT zoomChanged(m_zoom);
}

void PageView::setEditArea(Area area)
{
    if (area == m_area)
        return;
    // The header or footer caret is shown on the page where the body caret lies.
    if (area != Body)
        m_hfPage = m_renderer.pageOfPosition(m_body->textCursor().position());
    m_area = area;
    updateInteraction();
    if (area != Body) {
        QTextCursor c = control(area)->textCursor();
        // Editing a header or footer starts with the caret at the end of its text.
        c.movePosition(QTextCursor::End);
        control(area)->setTextCursor(c);
    }
    ensureCursorVisible();
    viewport()->update();
    Q_EMIT editAreaChanged(area);
}

void PageView::setPenMode(bool on)
{
    m_pen = on;
    // Switching either way drops an unfinished stroke.
    m_stroking = false;
    m_strokePoints.clear();
    viewport()->setCursor(on ? Qt::CrossCursor : Qt::IBeamCursor);
    viewport()->update();
}

void PageView::ensureCursorVisible()
{
    onVisibilityRequest(m_area, activeControl()->cursorRect());
}

void PageView::onUpdateRequest(Area area, const QRectF &rect)
{
    const QRectF body = m_renderer.geometry().body;
    // A report taller than half a page stands for a change of the whole text; during an edit it is
    // narrowed to m_changeTop.
    if (area == Body && !rect.isNull() && rect.height() > body.height() / 2 && std::isfinite(m_changeTop)) {
        // Everything from the edit down: the rest of its page and every page after it in sight.
        const double h = body.height();
        const double top = qMax(rect.top(), m_changeTop);
        // The body is paginated with the body height as page height, so a document y gives its
        // page by division: with h = 700 and top = 1500, page 2, 100 points into its slice.
        const int page = qMax(0, int(std::floor(top / h)));
        // Two pixels above the line leave room for pixels that rounding may place higher.
        const int y = int(std::floor(pageOrigin(page).y() + (body.top() + (top - page * h)) * scale())) - 2;
        if (y < viewport()->height())
            viewport()->update(QRect(0, qMax(0, y), viewport()->width(), viewport()->height() - qMax(0, y)));
        return;
    }
    // Header and footer appear on every page, so any change there, a null rectangle or a large
    // change outside an edit repaints everything.
    if (area != Body || rect.isNull() || rect.height() > body.height() / 2) {
        viewport()->update();
        return;
    }
    // Qt's layout reports a changed line as INT_MAX wide: the rectangle is cut to the text area
    // first, in floating point, so no integer conversion can overflow.
    const QRectF text = rect.intersected(QRectF(0, rect.top(), body.width(), rect.height()));
    // When nothing of a rectangle that has width lies within the text width, the whole viewport is
    // repainted; a zero-width rectangle goes on and gets at least one point of width below.
    if (text.isEmpty() && rect.width() > 0) {
        viewport()->update();
        return;
    }
    // A change that runs over a page break is painted on both pages and the gap between them.
    const double h = body.height();
    const int firstPage = qMax(0, int(std::floor(text.top() / h)));
    const int lastPage = qMax(firstPage, int(std::floor(text.bottom() / h)));
    const double s = scale();
    auto onPage = [&](int page, double top, double bottom) {
        const QPointF o = pageOrigin(page);
        // Each end is bounded to the page's slice: with h = 700, a change from 680 to 720 gives
        // 680–700 on page 0 and 0–20 on page 1.
        const double y0 = qBound(0.0, top - page * h, h), y1 = qBound(0.0, bottom - page * h, h);
        return QRectF(o.x() + (body.left() + text.left()) * s, o.y() + (body.top() + y0) * s,
                      qMax(1.0, text.width()) * s, qMax(1.0, y1 - y0) * s);
    };
    QRectF changed = onPage(firstPage, text.top(), text.bottom());
    if (lastPage != firstPage)
        changed |= onPage(lastPage, text.top(), text.bottom());
    // Two pixels of margin catch pixels that the scaled and rounded position may leave outside;
    // the result is cut to the viewport.
    changed = changed.adjusted(-2, -2, 2, 2).intersected(QRectF(viewport()->rect()));
    if (!changed.isEmpty())
        viewport()->update(changed.toAlignedRect());
}

void PageView::onVisibilityRequest(Area area, const QRectF &rect)
{
    if (rect.isNull())
        return;
    // The range is brought up to date first, so pages that an edit has just added can be scrolled
    // to.
    updateScrollBars();
    const QRectF vr = textRectToViewport(area, rect);
    // The caret is brought 24 pixels inside the edge it crossed.
    const double margin = 24;
    QScrollBar *v = verticalScrollBar();
    if (vr.top() < 0)
        v->setValue(v->value() + int(std::floor(vr.top() - margin)));
    else if (vr.bottom() > viewport()->height())
        v->setValue(v->value() + int(std::ceil(vr.bottom() - viewport()->height() + margin)));
    QScrollBar *h = horizontalScrollBar();
    if (vr.left() < 0)
        h->setValue(h->value() + int(std::floor(vr.left() - margin)));
    else if (vr.right() > viewport()->width())
        h->setValue(h->value() + int(std::ceil(vr.right() - viewport()->width() + margin)));
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const int pages = m_renderer.pageCount();
    const double step = pitch();
    // The range may hold one page more than is in sight; the intersection test below skips it.
    const int first = qBound(0, int(std::floor((verticalScrollBar()->value() - PageGap) / step)), pages - 1);
    const int last = qBound(0, int(std::floor((verticalScrollBar()->value() + viewport()->height()) / step)), pages - 1);
    // The desk is filled only around the pages: inside its border a page is covered by its white
    // sheet, and painting the grey there first would double the fill on every keystroke.
    QRegion desk = event->region();
    for (int i = first; i <= last; ++i)
        desk -= pageRect(i).adjusted(1, 1, -1, -1);
    for (const QRect &r : desk)
        p.fillRect(r, QColor(0x8a, 0x8f, 0x96));
    p.setRenderHint(QPainter::TextAntialiasing);

    PageRenderer::Contexts ctx;
    ctx.active = m_area == Header ? PageRenderer::Contexts::Header
               : m_area == Footer ? PageRenderer::Contexts::Footer : PageRenderer::Contexts::Body;
    const double s = scale();
    for (int i = first; i <= last; ++i) {
        const QRect r = pageRect(i);
        // Four pixels more on the right and bottom take in the shadow.
        if (!r.adjusted(0, 0, 4, 4).intersects(event->rect()))
            continue;
        // The shadow shows only right of and below the page; blending it under the sheet is waste.
        for (const QRect &shadow : QRegion(r.translated(3, 3)) - QRegion(r))
            p.fillRect(shadow, QColor(0, 0, 0, 70));
        // The caret and selection are drawn only for the active area, and for a header or footer
        // only on m_hfPage, while the renderer draws the text itself on every page.
        ctx.hasBody = m_area == Body;
        if (ctx.hasBody)
            ctx.body = m_body->getPaintContext(viewport());
        ctx.hasHeader = m_area == Header && i == m_hfPage;
        if (ctx.hasHeader)
            ctx.header = m_header->getPaintContext(viewport());
        ctx.hasFooter = m_area == Footer && i == m_hfPage;
        if (ctx.hasFooter)
            ctx.footer = m_footer->getPaintContext(viewport());
        p.save();
        p.translate(r.topLeft());
        p.scale(s, s);
        m_renderer.renderPage(p, i, ctx);
        // The stroke being drawn is not in the document yet, so it is painted here over the page,
        // converted from millimetres to points.
        if (m_stroking && i == m_strokePage && !m_strokePoints.isEmpty()) {
            p.setRenderHint(QPainter::Antialiasing);
            // A pen half a millimetre wide.
            p.setPen(QPen(Qt::black, 0.5 * PointsPerMm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath path(m_strokePoints.first() * PointsPerMm);
            for (const QPointF &pt : m_strokePoints)
                path.lineTo(pt * PointsPerMm);
            p.drawPath(path);
        }
        p.restore();
        // The border is drawn after restore, in pixels, one pixel inside the right and bottom
        // edges, so it stays within pageRect.
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PageView::scrollContentsBy(int dx, int dy)
{
    // The pages move as a whole: what stays in sight is moved, only the strip that comes in is drawn.
    viewport()->scroll(dx, dy);
    // The input method's window follows the caret as the pages move.
    updateMicroFocus();
}

bool PageView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Editing keys (Ctrl+C, Ctrl+Z …) belong to the text while it has focus.
        activeControl()->processEvent(event, QPointF(), viewport());
        // An accepted override keeps the window's shortcuts from taking the key.
        if (event->isAccepted())
            return true;
    }
    return QAbstractScrollArea::event(event);
}

bool PageView::focusNextPrevChild(bool next)
{
    // Tab is a character (or the next table cell) while the text can be edited.
    if (m_editable)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void PageView::pageUpDown(bool down, bool select)
{
    QWidgetTextControl *c = activeControl();
    const QRectF before = textRectToViewport(m_area, c->cursorRect());
    QScrollBar *v = verticalScrollBar();
    // A screen less 40 pixels, at least 20.
    v->setValue(v->value() + (down ? 1 : -1) * qMax(20, viewport()->height() - 40));
    // The caret's old screen position, kept within the viewport, is hit-tested over the newly
    // scrolled text, so the caret stays at the same spot on screen.
    const QPointF target(before.center().x(), qBound(0.0, before.center().y(), double(viewport()->height())));
    const QPointF tp = textPoint(m_area, hitAt(target));
    const int pos = c->document()->documentLayout()->hitTest(tp, Qt::FuzzyHit);
    // Without a hit only the view scrolls; the cursor stays.
    if (pos < 0)
        return;
    QTextCursor cursor = c->textCursor();
    cursor.setPosition(pos, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    c->setTextCursor(cursor);
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    // Escape first ends pen mode, then header or footer editing; with both on, it takes two
    // presses.
    if (event->key() == Qt::Key_Escape) {
        if (m_pen) {
            setPenMode(false);
            return;
        }
        if (m_area != Body) {
            setEditArea(Body);
            return;
        }
    }
    if (event == QKeySequence::MoveToNextPage || event == QKeySequence::MoveToPreviousPage
        || event == QKeySequence::SelectNextPage || event == QKeySequence::SelectPreviousPage) {
        pageUpDown(event == QKeySequence::MoveToNextPage || event == QKeySequence::SelectNextPage,
                   event == QKeySequence::SelectNextPage || event == QKeySequence::SelectPreviousPage);
        return;
    }
    activeControl()->processEvent(event, QPointF(), viewport());
    // Keys the control does not accept go to the scroll area.
    if (!event->isAccepted())
        QAbstractScrollArea::keyPressEvent(event);
}

void PageView::keyReleaseEvent(QKeyEvent *event)
{
    activeControl()->processEvent(event, QPointF(), viewport());
}

void PageView::mousePressEvent(QMouseEvent *event)
{
    const Hit h = hitAt(event->position());
    if (m_pen) {
        // A stroke starts on the page under the press, and its points are kept in millimetres from
        // the paper's corner; without edit rights pen mode takes no input.
        if (m_editable && event->button() == Qt::LeftButton) {
            m_stroking = true;
            m_strokePage = h.page;
            m_strokePoints = {h.pagePoint / PointsPerMm};
        }
        return;
    }
    // A left click into the body ends header or footer editing; after that the click goes on to
    // the body control.
    if (m_area != Body && h.zone == Body && event->button() == Qt::LeftButton)
        setEditArea(Body); // a click into the text ends header / footer editing
    if (m_area != Body) {
        // While a header or footer is edited, presses outside its band are swallowed.
        if (h.zone != m_area)
            return;
        // A click on another page's copy of the header or footer moves the caret to that page.
        m_hfPage = h.page;
    }
    activeControl()->processEvent(event, transformFor(m_area, event->position()), viewport());
}

void PageView::autoScroll(const QPointF &vp)
{
    QScrollBar *v = verticalScrollBar();
    // Called on each move with a button down, so a selection drag scrolls by its distance past the
    // edge plus four pixels, and only while the mouse moves.
    if (vp.y() < 0)
        v->setValue(v->value() + int(vp.y()) - 4);
    else if (vp.y() > viewport()->height())
        v->setValue(v->value() + int(vp.y() - viewport()->height()) + 4);
}

void PageView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pen) {
        if (m_stroking) {
            const QRect r = pageRect(m_strokePage);
            // Points are taken against the starting page even off it, so a stroke stays on one
            // page.
            const QPointF pagePoint = (event->position() - QPointF(r.topLeft())) / scale();
            m_strokePoints.append(pagePoint / PointsPerMm);
            // Only that page is repainted.
            viewport()->update(r);
        }
        return;
    }
    const Hit h = hitAt(event->position());
    if (event->buttons() == Qt::NoButton) {
        // The I-beam shows only where a click would reach the active text.
        const bool overText = m_area == Body || h.zone == m_area;
        viewport()->setCursor(overText ? Qt::IBeamCursor : Qt::ArrowCursor);
    } else {
        autoScroll(event->position());
    }
    activeControl()->processEvent(event, transformFor(m_area, event->position()), viewport());
}

void PageView::finishStroke()
{
    m_stroking = false;
    // Without points or edit rights nothing is added.
    if (m_strokePoints.isEmpty() || !m_editable)
        return;
    PenStroke stroke;
    stroke.page = m_strokePage;
    stroke.pointsMm = m_strokePoints;
    m_strokePoints.clear();
    const QList<PenStroke> before = m_doc.strokes();
    m_doc.addStroke(stroke);
    const QList<PenStroke> after = m_doc.strokes();
    // When adding leaves the list unchanged no undo step is made; otherwise the step joins the
    // body's history, so Ctrl+Z takes it back in order with typing.
    if (after != before)
        m_doc.body()->appendUndoItem(new StrokeUndo(m_doc, before, after));
    viewport()->update();
}

void PageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pen) {
        if (m_stroking && event->button() == Qt::LeftButton)
            finishStroke();
        return;
    }
    activeControl()->processEvent(event, transformFor(m_area, event->position()), viewport());
}

void PageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_pen)
        return;
    const Hit h = hitAt(event->position());
    // setEditArea moves the caret to the end of the text; the synthesized press and release below
    // put it where the double click was.
    if (m_area == Body && h.zone != Body && event->button() == Qt::LeftButton) {
        // As in a word processor: a double click on the header or footer band opens it for editing.
        setEditArea(h.zone);
        m_hfPage = h.page;
        QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                          event->globalPosition(), Qt::LeftButton, Qt::LeftButton, event->modifiers());
        activeControl()->processEvent(&press, transformFor(m_area, event->position()), viewport());
        QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->scenePosition(),
                            event->globalPosition(), Qt::LeftButton, Qt::NoButton, event->modifiers());
        activeControl()->processEvent(&release, transformFor(m_area, event->position()), viewport());
        return;
    }
    if (m_area != Body && h.zone != m_area)
        return;
    activeControl()->processEvent(event, transformFor(m_area, event->position()), viewport());
}

void PageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // 120 units a notch, 10 % a notch; smaller deltas give no step and are consumed without
        // zooming.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            setZoom(m_zoom + steps * 10);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PageView::focusInEvent(QFocusEvent *event)
{
    activeControl()->processEvent(event, QPointF(), viewport());
    QAbstractScrollArea::focusInEvent(event);
}

void PageView::focusOutEvent(QFocusEvent *event)
{
    activeControl()->processEvent(event, QPointF(), viewport());
    QAbstractScrollArea::focusOutEvent(event);
}

void PageView::inputMethodEvent(QInputMethodEvent *event)
{
    // Qt's text control takes composed text whatever its interaction flags; read-only is ours.
    if (!m_editable) {
        event->ignore();
        return;
    }
    activeControl()->processEvent(event, QPointF(), viewport());
}

QVariant PageView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    QVariant v = activeControl()->inputMethodQuery(query, QVariant());
    // Rectangles, such as the cursor rectangle, come in the control's text coordinates and are
    // mapped to the viewport, so the input method's window sits at the caret.
    if (v.userType() == QMetaType::QRectF)
        return textRectToViewport(m_area, v.toRectF()).toAlignedRect();
    if (v.userType() == QMetaType::QRect)
        return textRectToViewport(m_area, QRectF(v.toRect())).toAlignedRect();
    // Queries the control does not answer fall back to the scroll area.
    if (!v.isValid())
        return QAbstractScrollArea::inputMethodQuery(query);
    return v;
}

void PageView::dragEnterEvent(QDragEnterEvent *event)
{
    // Drag positions are mapped like mouse positions.
    activeControl()->processEvent(event, transformFor(m_area, event->position()), viewport());
}

void PageView::dragMoveEvent(QDragMoveEvent *event)
{
    activeControl()->processEvent(event, transformFor(m_area, event->position()), viewport());
}

void PageView::dragLeaveEvent(QDragLeaveEvent *event)
{
    // A leave carries no position, so no mapping is needed.
    activeControl()->processEvent(event, QPointF(), viewport());
}

void PageView::dropEvent(QDropEvent *event)
{
    activeControl()->processEvent(event, transformFor(m_area, event->position()), viewport());
}

void PageView::contextMenuEvent(QContextMenuEvent *event)
{
    // The context menu event has an integer position.
    activeControl()->processEvent(event, transformFor(m_area, event->pos()), viewport());
}

} // namespace corvalen::doc
