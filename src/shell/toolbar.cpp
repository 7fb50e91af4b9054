#include "toolbar.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QProxyStyle>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace corvalen {

namespace {

struct SlotDesign {
    const char16_t *hint;   // nullptr: separator
    const char *themeIcon;  // desktop icon theme name, or nullptr
    const char16_t *drawn;  // text drawn as the picture when the theme has none
};

constexpr std::array<SlotDesign, Toolbar::kSlotCount> kSlots{{
    {u"打开", "document-open", u"开"},
    {u"保存", "document-save", u"存"},
    {nullptr, nullptr, nullptr},
    {u"剪切", "edit-cut", u"剪"},
    {u"复制", "edit-copy", u"复"},
    {u"粘贴", "edit-paste", u"粘"},
    {nullptr, nullptr, nullptr},
    {u"返回", "edit-redo", u"↷"},
    {u"撤销", "edit-undo", u"↶"},
    {nullptr, nullptr, nullptr},
    {u"字体", "preferences-desktop-font", u"字"},
    // The theme's bold picture is a symbolic glyph that reads as a dark blot at toolbar size.
    {u"加粗", nullptr, u"B"},
    {u"段落", nullptr, u"¶"},
    {nullptr, nullptr, nullptr},
    {u"左对齐", "format-justify-left", u"左"},
    {u"居中", "format-justify-center", u"中"},
    {u"右对齐", "format-justify-right", u"右"},
    {u"均对齐", "format-justify-fill", u"均"},
    {nullptr, nullptr, nullptr},
    {u"打印", "document-print", u"印"},
    {u"预览", "document-print-preview", u"览"},
    {nullptr, nullptr, nullptr},
    {u"查找", "edit-find-replace", u"查"},
    {u"画笔", nullptr, u"✎"},
    {nullptr, nullptr, nullptr},
    {u"上标", nullptr, u"x²"},
    {u"下标", nullptr, u"x₂"},
    {u"正常", nullptr, u"x"},
    {u"宋体", nullptr, u"宋"},
    {nullptr, nullptr, nullptr},
    {u"日期排序", "view-sort-ascending", u"日"},
    {u"按姓名列表", nullptr, u"名"},
    {u"按诊断列表", nullptr, u"诊"},
    {nullptr, nullptr, nullptr},
    {u"退出", "application-exit", u"退"},
}};

/**
 * The toolbar's own spacing: no gaps between buttons and narrow separators, so that the 35 slots
 * fit beside the document bar's combos and buttons in a small window.
 */
class SlimToolbarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ToolBarItemSpacing:
        case PM_ToolBarItemMargin: return 0;
        case PM_ToolBarFrameWidth: return 1;
        case PM_ToolBarSeparatorExtent: return 6;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle *SlimStyle()
{
    // One for every toolbar, owned by the application so that it outlives each window.
    static QPointer<QStyle> style;
    if (!style) {
        style = new SlimToolbarStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

QIcon DrawnIcon(const QString &text)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(text.size() > 1 ? 12 : 15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(40, 60, 100));
    p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    p.end();
    return QIcon(pixmap);
}

QIcon SlotIcon(const SlotDesign &design)
{
    if (design.themeIcon) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(design.themeIcon));
        if (!themed.isNull())
            return themed;
    }
    return DrawnIcon(QString::fromUtf16(design.drawn));
}

} // namespace

Toolbar::Toolbar(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("工具条1"));
    setStyle(SlimStyle());
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(20, 20));
    // Without a desktop platform theme (offscreen, bare window managers) Qt knows neither the icon
    // folders of the system nor a theme; the desktop's own icons are then looked up in Adwaita.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString &folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                           QStringLiteral("icons"),
                                                           QStandardPaths::LocateDirectory))
        if (!searchPaths.contains(folder))
            searchPaths.append(folder);
    QIcon::setThemeSearchPaths(searchPaths);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const SlotDesign &design = kSlots[static_cast<std::size_t>(slot)];
        if (!design.hint) {
            m_slots[static_cast<std::size_t>(slot)] = addSeparator();
            continue;
        }
        QAction *action = addAction(SlotIcon(design), QString());
        action->setToolTip(QString::fromUtf16(design.hint));
        action->setObjectName(QStringLiteral("slot") + QString::number(slot));
        // A button shows a picture only: a screen reader says its hint.
        if (QWidget *button = widgetForAction(action))
            button->setAccessibleName(QString::fromUtf16(design.hint));
        m_slots[static_cast<std::size_t>(slot)] = action;
        connect(action, &QAction::triggered, this, [this, slot] {
            // The pressed look follows the state flags only, never the click itself.
            applyState(slot);
            Q_EMIT buttonClicked(slot);
        });
    }
}

QString Toolbar::SlotHint(int slot)
{
    if (slot < 0 || slot >= kSlotCount || !kSlots[static_cast<std::size_t>(slot)].hint)
        return {};
    return QString::fromUtf16(kSlots[static_cast<std::size_t>(slot)].hint);
}

bool Toolbar::IsSeparator(int slot)
{
    return slot >= 0 && slot < kSlotCount && !kSlots[static_cast<std::size_t>(slot)].hint;
}

void Toolbar::ToolbarAddState(int slot, int flags)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    m_flags[static_cast<std::size_t>(slot)] |= flags;
    applyState(slot);
}

void Toolbar::ToolbarRemoveState(int slot, int flags)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    m_flags[static_cast<std::size_t>(slot)] &= ~flags;
    applyState(slot);
}

int Toolbar::ToolbarState(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return 0;
    return m_flags[static_cast<std::size_t>(slot)];
}

QAction *Toolbar::slotAction(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return m_slots[static_cast<std::size_t>(slot)];
}

void Toolbar::FitSlotsInto(int right)
{
    const auto apply = [this](int width) {
        if (width == m_buttonWidth)
            return;
        m_buttonWidth = width;
        const int icon = std::min(16, width - 4);
        setIconSize(QSize(icon, icon));
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (IsSeparator(slot))
                continue;
            // Low enough to end above the panels that start at 24 pixels below the bar's top.
            if (QWidget *button = widgetForAction(m_slots[static_cast<std::size_t>(slot)]))
                button->setFixedSize(width, kButtonHeight);
        }
        layout()->invalidate();
        layout()->activate();
    };
    // The layout's own margins and separators decide where the last slot ends: measure, not guess.
    for (int width = kWidestButton; width > kNarrowestButton; --width) {
        apply(width);
        if (slotsRight() <= right)
            return;
    }
    apply(kNarrowestButton);
}

int Toolbar::slotsRight() const
{
    int right = 0;
    for (QAction *action : m_slots)
        if (const QWidget *w = widgetForAction(action))
            right = std::max(right, w->geometry().right() + 1);
    return right;
}

void Toolbar::applyState(int slot)
{
    QAction *action = m_slots[static_cast<std::size_t>(slot)];
    if (!action || IsSeparator(slot))
        return;
    const int flags = m_flags[static_cast<std::size_t>(slot)];
    action->setEnabled(!(flags & Disabled));
    const bool pressed = flags & Pressed;
    if (pressed && !action->isCheckable())
        action->setCheckable(true);
    if (action->isCheckable())
        action->setChecked(pressed);
}

} // namespace corvalen
