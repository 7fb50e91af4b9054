#pragma once

#include <QRect>
#include <QSize>

#include <array>
#include <functional>

namespace corvalen {

/**
 * What the main window's layout formulas read besides the window's size: where the splitter and
 * the controls that move only by hand stand, and how wide or tall the controls' texts need them.
 * Sizes are the widgets' size hints or the measure of their texts; the functions give the height a
 * box needs to show its whole text at a width.
 */
struct MainWindowMeasures {
    int width = 0;             // W: the window's width
    int clientHeight = 0;      // CH: the client area below the menu bar
    int statusBarHeight = 20;
    int toolbarHeight = 28;
    int splitterX = 176;
    int splitterY = 24;
    int tabCount = 1;

    // The patient panel.
    int wholeDepartmentWidth = 0;   // the check box's text
    int doctorComboWidth = 64;      // the doctor box as its text needs it
    std::array<QSize, 3> radioHints{}; // 在院, 待结, 出院
    int listCaptionWidth = 72;
    int countWidth = 80;
    int labelHeight = 16;
    std::function<int(int width)> infoBoxHeightFor; // 编辑框2 at that width; none: 167
    int infoBoxUnbrokenWidth = 0; // 编辑框2 as wide as its admission date line needs
    int treeTop = 96;

    // The document bar.
    int deleteButtonWidth = 40;
    int saveTemplateButtonWidth = 72;
    int loadTemplateButtonWidth = 64;
    int zoomComboWidth = 72;
    int prescriptionComboWidth = 88;
    int comboHeight = 20;
    int documentTop = 66;
    int tabsTop = 30;
    int zoomComboY = 4;         // the combos' row: the toolbar's or the tab row's line
    int sampleLeaveX = 600;
    bool sampleCaseLayout = false;
    int sampleLeaveWidth = 48;
    int sampleLeaveY = 35;
    int sampleLeaveHeight = 24;
    bool sampleLeaveShown = false;
    bool zoomComboShown = false;

    // The sample-case panel.
    int sampleGroupTop = 24;
    int sampleLabel7Top = 44;
    int sampleLabel7Height = 32;
    std::function<int(int width)> sampleLabelHeightFor; // 透明标签9 at that width; none: 136
    int sampleTreeTop = 80;
    int templateCaptionTop = 288;
};

/** Where the layout puts each control; the window applies them as they stand. */
struct MainWindowRects {
    int splitterMinimum = 60; // the splitter is never dragged left of this
    QRect splitter;
    QRect wholeDepartment, doctorCombo;
    std::array<QRect, 3> radios{}; // 在院, 待结, 出院
    QRect listCaption, countLabel, patientTree, infoBox;
    QRect document, statusBar, toolbar;
    QRect deleteButton, saveTemplateButton, loadTemplateButton;
    QRect zoomCombo, prescriptionCombo;
    int toolbarSlotsRight = 0; // the toolbar's last slot ends before this
    QRect tabs;
    QRect sampleLeave;
    QRect sampleGroup, sampleLabel7, sampleLabel9, sampleTree; // inside the group
    int templateCaptionHeight = 288;
};

/** The design's window size, and the 55 pixels its frame adds to the client area. */
inline constexpr QSize kDesignWindowSize{1035, 758};
inline constexpr int kDesignNonClientHeight = 758 - 703;

/**
 * The main window's layout: the formulas of the ward's form, in the window's width W and client
 * height CH, with the controls whose texts do not fit widened and the rest moving along. The zoom
 * combos stand in the toolbar's row with more than six tabs, else in the tab row's line.
 */
MainWindowRects LayOutMainWindow(const MainWindowMeasures &m);

/**
 * The widths of the status bar's eight parts in a bar `barWidth` wide: the design's 70 for the
 * captions and values, `clockWidth` (at least what the time needs) for the clock and 250 for the
 * lunar date; when the bar is too narrow the captions give up what their texts do not need, then
 * the lunar date. `need` gives the width a part's text needs.
 */
std::array<int, 8> StatusBarPartWidths(int barWidth, int clockWidth, int timeWidth,
                                       const std::function<int(int part)> &need);

/**
 * The window's size at start: the design size where the screen's available area holds it, else
 * as much of it as fits, so that no part of the window (the status bar at its foot) is cut off.
 * `frame` is what the desktop's title bar and borders add to the window's size.
 */
QSize FitToScreen(QSize design, QSize available, QSize frame);

} // namespace corvalen
