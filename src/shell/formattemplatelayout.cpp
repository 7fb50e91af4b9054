#include "formattemplatelayout.h"

#include "formplace.h"
#include "documentcommands.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "programvalues.h"
#include "prompter.h"
#include "recordfiles.h"
#include "templatemode.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace corvalen {

namespace {

/**
 * The picture box `图片框1` of the template-edit layout: a record sheet on which a pen writes line
 * after line, drawn in code. It moves only while it is shown.
 */
class TemplatePicture : public QLabel {
public:
    explicit TemplatePicture(QWidget *parent) : QLabel(parent)
    {
        m_timer.setInterval(180);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_frame = (m_frame + 1) % kFrames;
            setPixmap(Frame(m_frame));
        });
        setAlignment(Qt::AlignCenter);
        setPixmap(Frame(0));
    }

    static constexpr int kFrames = 24;

    /** One frame, 87 × 113 pixels: the sheet, the lines written so far and the pen at work. */
    static QPixmap Frame(int frame)
    {
        QPixmap picture(87, 113);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // The sheet, with a folded corner.
        QPainterPath sheet;
        sheet.moveTo(6, 4);
        sheet.lineTo(64, 4);
        sheet.lineTo(80, 20);
        sheet.lineTo(80, 108);
        sheet.lineTo(6, 108);
        sheet.closeSubpath();
        p.setPen(QPen(QColor(70, 90, 120), 1.5));
        p.setBrush(QColor(250, 250, 242));
        p.drawPath(sheet);
        p.setBrush(QColor(214, 222, 232));
        p.drawPolygon(QPolygonF({QPointF(64, 4), QPointF(64, 20), QPointF(80, 20)}));
        // The red cross of the hospital in the heading.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(196, 40, 40));
        p.drawRect(QRectF(12, 12, 12, 4));
        p.drawRect(QRectF(16, 8, 4, 12));
        p.setBrush(QColor(70, 90, 120));
        p.drawRect(QRectF(30, 11, 28, 3));
        p.drawRect(QRectF(30, 16, 20, 2));
        // Six lines of writing; the pen is on the line that is being written.
        constexpr int lines = 6;
        const int perLine = kFrames / lines;
        const int line = frame / perLine;
        const double part = double(frame % perLine + 1) / perLine;
        p.setPen(QPen(QColor(40, 60, 100), 1.2));
        double penX = 12, penY = 32;
        for (int i = 0; i <= line && i < lines; ++i) {
            const double y = 32 + i * 12;
            const double full = i % 2 ? 48 : 58;
            const double length = i < line ? full : full * part;
            p.drawLine(QPointF(12, y), QPointF(12 + length, y));
            penX = 12 + length;
            penY = y;
        }
        // The pen: a slanted barrel with its nib on the line's end.
        p.save();
        p.translate(penX, penY);
        p.rotate(-35);
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(30, 80, 160));
        p.drawRect(QRectF(4, -3, 26, 6));
        p.setBrush(QColor(220, 180, 60));
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(4, -3), QPointF(4, 3)}));
        p.restore();
        return picture;
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QLabel::showEvent(event);
        m_timer.start();
    }
    void hideEvent(QHideEvent *event) override
    {
        m_timer.stop();
        QLabel::hideEvent(event);
    }

private:
    QTimer m_timer;
    int m_frame = 0;
};


} // namespace

FormatTemplateLayout::FormatTemplateLayout(const MainWindowParts &parts,
                                           std::function<void(MainLayout)> switchLayout, QObject *parent)
    : QObject(parent), m_parts(parts), m_values(parts.values), m_switchLayout(std::move(switchLayout))
{
    QWidget *c = parts.client;
    QFont kai(QStringLiteral("楷体_GB2312"));
    kai.setBold(true);
    m_titleLabel = Place(new QLabel(c), QStringLiteral("透明标签4"), 264, 32, 200, 32);
    QFont titleFont = kai;
    titleFont.setPointSize(14);
    m_titleLabel->setFont(titleFont);
    m_stemLabel = Place(new QLabel(c), QStringLiteral("透明标签3"), 696, 32, 176, 32);
    m_save = Place(new QPushButton(QStringLiteral("保 存"), c), QStringLiteral("按钮1"), 472, 35, 48, 24);
    m_leave = Place(new QPushButton(QStringLiteral("退 出"), c), QStringLiteral("按钮2"), 544, 35, 48, 24);
    m_picture = Place(new TemplatePicture(c), QStringLiteral("图片框1"), 32, 144, 88, 112);
    m_caption = Place(new QLabel(QStringLiteral("病历格式模板设置"), c), QStringLiteral("透明标签5"), 56,
                      288, 48, 288);
    // Written top to bottom: at this size one character fills the label's width.
    QFont tall = kai;
    tall.setPointSize(20);
    m_caption->setFont(tall);
    m_caption->setWordWrap(true);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setShown(false);

    connect(m_save, &QPushButton::clicked, this, &FormatTemplateLayout::OnSaveFormatTemplate);
    connect(m_leave, &QPushButton::clicked, this,
            [this] { m_parts.session->LeaveFor([this] { OnLeaveFormatTemplateMode(); }); });
}

void FormatTemplateLayout::setShown(bool shown)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_titleLabel, m_stemLabel, m_save, m_leave,
                                                       m_picture, m_caption})
        w->setVisible(shown);
}

QString FormatTemplateLayout::ShownDocumentFile() const
{
    return m_stem.isEmpty() ? QString() : FormatTemplateFileName(m_values.runDirectory, m_stem);
}

void FormatTemplateLayout::OnMenuFormatTemplate(int templateEntry)
{
    const TemplateEditTarget target = TemplateTarget(templateEntry, m_parts.addItemCaption);
    if (target.stem.isEmpty())
        return;
    m_parts.session->LeaveFor([this, target] {
        m_switchLayout(MainLayout::FormatTemplate);
        m_title = target.title;
        m_stem = target.stem;
        m_titleLabel->setText(m_title);
        m_stemLabel->setText(m_stem);
        m_parts.document->show();
        m_parts.document->DocOpenFile(FormatTemplateFileName(m_values.runDirectory, m_stem));
        m_parts.session->Opened();
    });
}

void FormatTemplateLayout::OnSaveFormatTemplate()
{
    // The button belongs to the template-edit layout; the sample layout's documents are not templates.
    if (m_parts.document->isHidden() || m_parts.layout() != MainLayout::FormatTemplate)
        return;
    Prompter *prompter = m_values.prompter;
    if (m_parts.document->DocShowsUnreadableFile()) {
        prompter->message(m_parts.client->window(), QStringLiteral("格式模板文件已损坏，未保存。"));
        return;
    }
    if (prompter->message(m_parts.client->window(), FormatTemplateSaveQuestion(m_title), {},
                          Prompter::Icon::Information, Prompter::Buttons::OkCancel)
        != Prompter::Answer::Ok)
        return;
    WriteTemplate();
}

bool FormatTemplateLayout::SaveShownDocument()
{
    // The doctor answered 保存 to the leave question: that is the confirmation of this write.
    return WriteTemplate();
}

bool FormatTemplateLayout::WriteTemplate()
{
    Prompter *prompter = m_values.prompter;
    const QString path = ShownDocumentFile();
    if (path.isEmpty())
        return false; // no template item has been chosen yet
    // A failed write is reported as such, and the template keeps its changes to be saved again.
    const doc::SaveResult saved = doc::saveEwdFile(path, m_parts.document->document());
    if (!saved) {
        prompter->message(m_parts.client->window(), saved.error);
        return false;
    }
    m_parts.session->Settled(path);
    prompter->message(m_parts.client->window(), kFileSavedMessage);
    m_parts.document->DocSetModified(false);
    return true;
}

void FormatTemplateLayout::OnLeaveFormatTemplateMode()
{
    m_switchLayout(MainLayout::Patient);
}

} // namespace corvalen
