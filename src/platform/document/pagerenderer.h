#pragma once

#include "ewddocument.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QObject>
#include <QPaintDevice>
#include <QRectF>
#include <QSizeF>

#include <memory>

class QPainter;
class QTextDocument;

namespace corvalen::doc {

namespace detail {
class PageNumberObject;
}

/** Layout units of the three text documents: typographic points, 72 to the inch. */
constexpr double PointsPerMm = 72.0 / 25.4;

/** A paint device that only answers metrics: 72 dots per inch, so one layout unit is one point. */
class PointsDevice final : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override;
};

/** Where things sit on one page, in points from the paper's top-left corner. */
struct PageGeometry {
    QSizeF paper;       ///< the whole sheet, orientation applied
    QRectF body;        ///< the text area inside the margins
    double headerTop = 0;    ///< top of the header's first line
    double footerBottom = 0; ///< bottom of the footer's last line
    /**
     * A header or footer taller than its margin pushes the body away from it, as in a word
     * processor, rather than being overprinted.
     */
    static PageGeometry fromSetup(const PageSetup &setup, double headerHeight = 0, double footerHeight = 0);
    bool operator==(const PageGeometry &) const = default;
};

/** Paint contexts of the caret and selection, per text document; defaults draw neither. */
struct PageContexts {
    QAbstractTextDocumentLayout::PaintContext body;
    QAbstractTextDocumentLayout::PaintContext header;
    QAbstractTextDocumentLayout::PaintContext footer;
    /** While a header or footer is edited the body is drawn faded, as in a word processor. */
    enum Area { Body, Header, Footer } active = Body;
    bool hasBody = false, hasHeader = false, hasFooter = false;
};

/**
 * Lays the body of an EwdDocument out in pages and draws page N: paper, watermark, header, the body's
 * slice, footer and pen strokes, with every page-number field showing its own page's number. The page
 * view, the print preview and printing all draw through renderPage, so the three never differ.
 *
 * The body is paginated by Qt's own document layout (its page size is the body area), laid out in
 * points with design metrics on a fixed 72-dpi device, so line and page breaks do not depend on the
 * screen or the printer. The renderer keeps that set-up in place when the document is reloaded or its
 * page set-up changes.
 */
class PageRenderer : public QObject {
    Q_OBJECT
public:
    explicit PageRenderer(EwdDocument &doc, QObject *parent = nullptr);
    ~PageRenderer() override;

    /** Applies the layout set-up to body, header and footer again (after a load). */
    void prepare();
    PageGeometry geometry() const { return m_geometry; }
    int pageCount() const;
    /** Page that a body position lies on. */
    int pageOfPosition(int position) const;
    /** The rectangle of a body document rectangle on its page, in page coordinates. */
    QRectF bodyToPage(const QRectF &docRect, int *page = nullptr) const;
    /** Body document point of a page point; clamped into that page's body slice. */
    QPointF pageToBody(int page, const QPointF &pagePoint) const;
    /** Header / footer rectangles on a page (their laid-out height, at least one line). */
    QRectF headerRect() const;
    QRectF footerRect() const;

    using Contexts = PageContexts;
    /**
     * Draws page pageIndex with the painter in page coordinates (points, origin at the paper's
     * top-left corner). paper: fill the sheet white first.
     */
    void renderPage(QPainter &painter, int pageIndex, const Contexts &contexts = {},
                    bool paper = true) const;

    /** Gives every distributed paragraph's last line its spacing; drawing does it on its own. */
    void distributeAll() const;

Q_SIGNALS:
    /** Pagination, page set-up or decoration changed. */
    void layoutChanged();

private:
    void applyGeometry();
    void refreshGeometry();
    PageGeometry computeGeometry();
    void setUpText(QTextDocument *text, bool paginated);
    /** Gives the page-number fields room for the digits of the last page's number. */
    void fitPageNumbers();
    void onContentsChange(QTextDocument *text, int position, int removed, int added);
    /** Spacing for the distributed blocks whose lines lie between top and bottom (document units). */
    void distribute(QTextDocument *text, double top, double bottom) const;
    void drawWatermark(QPainter &painter) const;
    void drawStrokes(QPainter &painter, int pageIndex) const;
    void drawFlow(QPainter &painter, QTextDocument *text, QAbstractTextDocumentLayout::PaintContext ctx,
                  const QRectF &clip) const;

    EwdDocument &m_doc;
    PageGeometry m_geometry;
    std::unique_ptr<PointsDevice> m_device;
    detail::PageNumberObject *m_pageNumbers = nullptr;
    bool m_distributing = false;
    bool m_inGeometry = false;
    QHash<const QTextDocument *, QSizeF> m_reportedSizes;
    mutable bool m_distributeDirty = true;
};

} // namespace corvalen::doc
