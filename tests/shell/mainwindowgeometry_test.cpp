// The layout formulas as a plain function of the window's size, the tab count and the texts'
// measures: the design window, wider texts, the combos' two rows, a window smaller than the
// layout, the status bar's parts and the window's size on real screens.
#include "mainwindowgeometry.h"

#include <gtest/gtest.h>

using namespace corvalen;

namespace {

/** The ward's form at its design size, every text fitting the design widths. */
MainWindowMeasures Design(int width = 1035, int clientHeight = 703)
{
    MainWindowMeasures m;
    m.width = width;
    m.clientHeight = clientHeight;
    m.wholeDepartmentWidth = 90;
    m.radioHints = {QSize(40, 16), QSize(40, 16), QSize(40, 16)};
    m.zoomComboY = 36;
    return m;
}

TEST(LayOutMainWindow, DesignWindowFollowsTheFormulas)
{
    const MainWindowRects r = LayOutMainWindow(Design());
    const int W = 1035, CH = 703, H = CH - 20 - 28, S = 176;
    EXPECT_EQ(r.splitter, QRect(S, 24, 6, H + 3));
    EXPECT_EQ(r.document, QRect(S + 6, 66, W - S - 14, H - 46));
    EXPECT_EQ(r.statusBar, QRect(0, CH + 55 - 75, W - 10, 20));
    EXPECT_EQ(r.toolbar, QRect(0, 0, W - 2, 28));
    EXPECT_EQ(r.infoBox, QRect(2, H - 140, S - 2, 167));
    EXPECT_EQ(r.patientTree, QRect(0, 96, S, H - 240));
    EXPECT_EQ(r.radios[0], QRect(8, 56, 56, 16));
    EXPECT_EQ(r.radios[1], QRect(64, 56, 56, 16));
    EXPECT_EQ(r.radios[2], QRect(120, 56, 56, 16));
    EXPECT_EQ(r.doctorCombo, QRect(104, 34, 64, 22));
    EXPECT_EQ(r.deleteButton, QRect(W - 80, 2, 40, 23));
    EXPECT_EQ(r.saveTemplateButton, QRect(W - 80 - 14 - 72, 2, 72, 23));
    EXPECT_EQ(r.loadTemplateButton, QRect(W - 80 - 14 - 72 - 2 - 64, 2, 64, 23));
    EXPECT_EQ(r.sampleGroup, QRect(0, 24, S, CH - 46));
    EXPECT_EQ(r.templateCaptionHeight, 288);
}

// A wider text moves what follows it, and the splitter never stands over the panel's controls.
TEST(LayOutMainWindow, WideTextsWidenThePanel)
{
    MainWindowMeasures m = Design();
    m.wholeDepartmentWidth = 150;
    m.radioHints[1] = QSize(70, 18);
    const MainWindowRects r = LayOutMainWindow(m);
    EXPECT_EQ(r.doctorCombo.x(), 8 + 150 + 2);
    EXPECT_EQ(r.radios[1], QRect(64, 56, 70, 18));
    EXPECT_EQ(r.radios[2].x(), 134);
    EXPECT_EQ(r.splitterMinimum, 8 + 150 + 2 + 64);
    EXPECT_EQ(r.splitter.x(), r.splitterMinimum);
    EXPECT_EQ(r.patientTree.width(), r.splitter.x());
    EXPECT_EQ(r.document.x(), r.splitter.x() + 6);
}

// More than six tabs put the combos in the toolbar's row, before the super buttons, and the
// toolbar's slots end before them; otherwise they stand in the tab row's line and the tabs end
// before them.
TEST(LayOutMainWindow, TheCombosRowFollowsTheTabCount)
{
    MainWindowMeasures m = Design();
    m.zoomComboShown = true;
    m.zoomComboY = 36;
    MainWindowRects r = LayOutMainWindow(m);
    EXPECT_EQ(r.zoomCombo, QRect(176 + 512, 36, 72, 20));
    EXPECT_EQ(r.prescriptionCombo.x(), r.zoomCombo.right() + 1);
    EXPECT_EQ(r.tabs.right() + 1, r.zoomCombo.x() - 4);

    m.zoomComboY = 4;
    m.tabCount = 7;
    r = LayOutMainWindow(m);
    EXPECT_EQ(r.zoomCombo.y(), 4);
    EXPECT_LE(r.prescriptionCombo.right(), r.loadTemplateButton.x() - 4);
    EXPECT_EQ(r.toolbarSlotsRight, r.zoomCombo.x() - 4);
    EXPECT_EQ(r.tabs.right(), 184 + (1035 - 176 - 14) - 1); // nothing beside the tabs any more
}

// The sample layout's exit button follows the tab count but stays inside the window.
TEST(LayOutMainWindow, SampleExitStaysInsideTheWindow)
{
    MainWindowMeasures m = Design(700, 500);
    m.sampleCaseLayout = true;
    m.sampleLeaveShown = true;
    m.tabCount = 7;
    const MainWindowRects r = LayOutMainWindow(m);
    EXPECT_LE(r.sampleLeave.right(), 700 - 8);
    EXPECT_GE(r.sampleLeave.x(), r.splitter.x() + 8);
    EXPECT_LE(r.tabs.right(), r.sampleLeave.x() - 4);
}

// A window smaller than the layout gives no control a negative size.
TEST(LayOutMainWindow, TinyWindowGivesNoNegativeSizes)
{
    MainWindowMeasures m = Design(120, 90);
    m.infoBoxHeightFor = [](int) { return 400; };
    const MainWindowRects r = LayOutMainWindow(m);
    for (const QRect &rect : {r.splitter, r.document, r.statusBar, r.toolbar, r.patientTree, r.infoBox,
                              r.tabs, r.sampleGroup, r.sampleTree, r.sampleLabel9})
        EXPECT_TRUE(rect.width() >= 0 && rect.height() >= 0);
    EXPECT_GE(r.templateCaptionHeight, 0);
}

// The information box grows upwards for a long text; the list gives up the room.
TEST(LayOutMainWindow, InformationBoxGrowsUpwards)
{
    MainWindowMeasures m = Design();
    m.infoBoxHeightFor = [](int width) { return width == 174 ? 230 : 0; };
    const MainWindowRects r = LayOutMainWindow(m);
    const int H = 703 - 48;
    EXPECT_EQ(r.infoBox, QRect(2, H + 27 - 230, 174, 230));
    EXPECT_EQ(r.patientTree.bottom() + 1, r.infoBox.y() - 4);
}

// The admission date is one value: the panel widens rather than break its line.
TEST(LayOutMainWindow, AdmissionDateLineWidensThePanel)
{
    MainWindowMeasures m = Design();
    m.infoBoxUnbrokenWidth = 210;
    const MainWindowRects r = LayOutMainWindow(m);
    EXPECT_EQ(r.splitter.x(), 212);
    EXPECT_EQ(r.infoBox.width(), 210);
}

struct PartsCase {
    const char *name;
    int barWidth;
    std::array<int, 8> widths;
};

class StatusBarPartsTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(StatusBarPartsTest, CaptionsGiveWayThenTheLunarDate)
{
    // Each caption needs 40, each value 30, the clock 120.
    const auto need = [](int part) { return part == 5 ? 120 : part % 2 == 0 ? 40 : 30; };
    EXPECT_EQ(StatusBarPartWidths(GetParam().barWidth, 285, 120, need), GetParam().widths);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, StatusBarPartsTest,
    ::testing::Values(PartsCase{"Design", 1025, {70, 70, 70, 70, 70, 285, 70, 250}},
                      PartsCase{"CaptionsSlimmer", 845, {40, 70, 40, 70, 40, 285, 50, 250}},
                      PartsCase{"ValuesSlimmerThenLunar", 700, {40, 30, 40, 30, 40, 285, 40, 195}}),
    [](const ::testing::TestParamInfo<PartsCase> &info) { return info.param.name; });

// On a 1366 × 768 screen whose panel takes 28 pixels the design's 758 pixels and the desktop's
// title bar do not fit: the window takes the height there is, and keeps its design size elsewhere.
TEST(FitToScreen, KeepsTheDesignSizeWhereItFits)
{
    EXPECT_EQ(FitToScreen(kDesignWindowSize, QSize(1366, 740), QSize(0, 30)), QSize(1035, 710));
    EXPECT_EQ(FitToScreen(kDesignWindowSize, QSize(1920, 1050), QSize(2, 30)), kDesignWindowSize);
    EXPECT_EQ(FitToScreen(kDesignWindowSize, QSize(1024, 600), QSize(4, 30)), QSize(1020, 570));
}

} // namespace
