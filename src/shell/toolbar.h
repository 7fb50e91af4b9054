#pragma once

#include <QString>
#include <QToolBar>

#include <array>

class QAction;

namespace corvalen {

/**
 * The toolbar `工具条1`: 35 slots addressed by 0-based number, separators included, each with a
 * picture and a hint shown as its tooltip. Every slot starts enabled and released; the state flags
 * 4 (disabled) and 2 (pressed) are added and removed by slot. A click on a button reports its slot;
 * what the slot runs is the main window's dispatch.
 */
class Toolbar : public QToolBar {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 35;
    enum StateFlag { Pressed = 2, Disabled = 4 };

    explicit Toolbar(QWidget *parent = nullptr);

    /** The hint of a slot, empty for a separator or an index outside the bar. */
    static QString SlotHint(int slot);
    static bool IsSeparator(int slot);

    void ToolbarAddState(int slot, int flags);
    void ToolbarRemoveState(int slot, int flags);
    int ToolbarState(int slot) const;
    QAction *slotAction(int slot) const;

    /**
     * Sizes the buttons so that every slot, separators included, ends left of `right` (in the
     * toolbar's own coordinates): as wide as kWidestButton allows, never narrower than
     * kNarrowestButton. The slots keep their order and place; nothing is hidden.
     */
    void FitSlotsInto(int right);
    /** The right edge of the last slot as laid out now (one past its last pixel). */
    int slotsRight() const;
    static constexpr int kWidestButton = 26;
    static constexpr int kNarrowestButton = 12;
    static constexpr int kButtonHeight = 20;

Q_SIGNALS:
    void buttonClicked(int slot);

private:
    void applyState(int slot);

    std::array<QAction *, kSlotCount> m_slots{};
    std::array<int, kSlotCount> m_flags{};
    int m_buttonWidth = 0;
};

} // namespace corvalen
