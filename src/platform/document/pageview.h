#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QTextCursor>

#include <optional>

QT_BEGIN_NAMESPACE
class QWidgetTextControl;
QT_END_NAMESPACE

#include <limits>

namespace corvalen::doc {

class EwdDocument;
class PageRenderer;
struct PenStroke;

/**
 * The page view of the document area: the pages of the document one under the other on a grey
 * desk, centred, with a gap between them, at a zoom in percent. Each page is drawn by the page
 * renderer; typing, caret, selection, mouse, clipboard, drag and drop and input methods are Qt's own
 * text control on the body, or on the header or footer while one of those is being edited.
 * Only the pages in sight are drawn. While not editable the text can be read, selected and copied,
 * and nothing else.
 */
class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum Area { Body, Header, Footer };

    PageView(EwdDocument &doc, PageRenderer &renderer, QWidget *parent = nullptr);
    ~PageView() override;

    void setZoom(int percent);
    int zoom() const { return m_zoom; }
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    /** Puts the caret into the header or footer (Header/Footer) or back into the body. */
    void setEditArea(Area area);
    Area editArea() const { return m_area; }
    /** The cursor of the text being edited (body, header or footer). */
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor &cursor);
    QTextCursor bodyCursor() const;
    /** The text control of the area being edited, for clipboard and undo commands. */
    QWidgetTextControl *activeControl() const;

    /** Freehand pen: while on, dragging on a page draws a stroke instead of selecting text. */
    void setPenMode(bool on);
    bool penMode() const { return m_pen; }

    /** The rectangle page index occupies in the viewport, in viewport pixels. */
    QRect pageRect(int page) const;
    /** Pixels per point at the current zoom. */
    double scale() const;
    /** Index of the page whose middle is nearest the middle of the viewport. */
    int currentPage() const;
    void ensureCursorVisible();
    /** The caret rectangle an input method places its candidate window by, in viewport pixels. */
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    void zoomChanged(int percent);
    void editAreaChanged(Area area);
    /** A paste or drop was trimmed or refused to keep the record savable: the message for the user. */
    void editRefused(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Hit {
        int page = 0;
        QPointF pagePoint; // points on the page
        Area zone = Body;  // header band, body or footer band of the page
    };
    bool event(QEvent *event) override;
    Hit hitAt(const QPointF &viewportPoint) const;
    QPointF pageOrigin(int page) const;
    double pitch() const;
    /** Document coordinates in area's text of a hit on a page. */
    QPointF textPoint(Area area, const Hit &hit) const;
    QTransform transformFor(Area area, const QPointF &viewportPoint) const;
    QRectF textRectToViewport(Area area, const QRectF &rect) const;
    QWidgetTextControl *control(Area area) const;
    void updateScrollBars();
    void updateInteraction();
    void onUpdateRequest(Area area, const QRectF &rect);
    void onVisibilityRequest(Area area, const QRectF &rect);
    void pageUpDown(bool down, bool select);
    void autoScroll(const QPointF &viewportPoint);
    void finishStroke();

    EwdDocument &m_doc;
    PageRenderer &m_renderer;
    QWidgetTextControl *m_body = nullptr;
    QWidgetTextControl *m_header = nullptr;
    QWidgetTextControl *m_footer = nullptr;
    Area m_area = Body;
    int m_hfPage = 0; // the page whose header / footer carries the caret while one is edited
    int m_zoom = 100;
    bool m_editable = true;
    bool m_pen = false;
    bool m_stroking = false;
    int m_strokePage = 0;
    QList<QPointF> m_strokePoints; // millimetres on m_strokePage
    // While the body is edited: the top of the first place the edit can move (body coordinates).
    double m_changeTop = std::numeric_limits<double>::infinity();
};

} // namespace corvalen::doc
