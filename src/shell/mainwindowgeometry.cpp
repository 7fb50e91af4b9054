#include "mainwindowgeometry.h"

#include "samplecases.h"

#include <algorithm>

namespace corvalen {

namespace {

// A window smaller than the layout allows gives controls no negative sizes.
int nn(int v)
{
    return std::max(v, 0);
}

int right(const QRect &r)
{
    return r.x() + r.width(); // one past the last pixel
}

void LayOutPatientPanel(const MainWindowMeasures &m, int H, MainWindowRects &r)
{
    // The form's widths were made for another face: a control keeps its width where its text fits
    // and takes the width of its text where it does not, the next control moving along.
    r.wholeDepartment = QRect(8, 32, m.wholeDepartmentWidth, 24);
    const int comboLeft = std::max(104, right(r.wholeDepartment) + 2);
    r.doctorCombo = QRect(comboLeft, 34, std::max(64, m.doctorComboWidth), 22);
    int radioRight = 8;
    const int designLeft[3] = {8, 64, 120};
    for (std::size_t i = 0; i < 3; ++i) {
        const int x = i == 0 ? 8 : std::max(designLeft[i], radioRight);
        r.radios[i] = QRect(x, 56, std::max(56, m.radioHints[i].width()),
                            std::max(16, m.radioHints[i].height()));
        radioRight = right(r.radios[i]);
    }
    // The splitter never stands over the panel's own controls: where their texts need more room
    // than the form's 176 pixels, the list side widens.
    // The information box, which stands at x 2, shows the admission date on one line.
    r.splitterMinimum = std::max({radioRight, right(r.doctorCombo), 60, m.infoBoxUnbrokenWidth + 2});
    const int S = std::max(m.splitterX, r.splitterMinimum);
    r.splitter = QRect(S, m.splitterY, 6, nn(H + 3));

    // Caption and count share one line above the list.
    const int labelTop = 96 - m.labelHeight;
    r.listCaption = QRect(8, labelTop, m.listCaptionWidth, m.labelHeight);
    r.countLabel = QRect(right(r.listCaption) + 2, labelTop, m.countWidth, m.labelHeight);

    // The information box grows upwards until the whole patient text shows, the list giving up
    // the room; its foot stays where the formula puts it, just above the status bar.
    const int infoWidth = nn(S - 2);
    const int infoBottom = H - 140 + 167;
    const int infoHeight = std::max(167, m.infoBoxHeightFor ? m.infoBoxHeightFor(infoWidth) : 0);
    r.infoBox = QRect(2, infoBottom - infoHeight, infoWidth, infoHeight);
    const int treeBottom = std::min(96 + H - 240, r.infoBox.y() - 4);
    r.patientTree = QRect(0, m.treeTop, nn(S), nn(treeBottom - m.treeTop));
}

void LayOutDocumentBar(const MainWindowMeasures &m, int S, MainWindowRects &r)
{
    const int W = m.width;
    // The super buttons keep the formulas' right edges and gaps; a caption wider than its button
    // widens it to the left.
    const int deleteWidth = std::max(40, m.deleteButtonWidth);
    const int saveWidth = std::max(72, m.saveTemplateButtonWidth);
    const int loadWidth = std::max(64, m.loadTemplateButtonWidth);
    const int deleteLeft = W - 40 - deleteWidth;
    const int saveLeft = deleteLeft - 14 - saveWidth;
    const int loadLeft = saveLeft - 2 - loadWidth;
    r.deleteButton = QRect(deleteLeft, 2, deleteWidth, 23);
    r.saveTemplateButton = QRect(saveLeft, 2, saveWidth, 23);
    r.loadTemplateButton = QRect(loadLeft, 2, loadWidth, 23);

    // The two combos stand side by side where the form put them beside the document area and
    // follow the splitter; in the toolbar's row (more than six tabs) they end before the super
    // buttons, in the tab row's line before the document's right edge.
    const int zoomWidth = std::max(72, m.zoomComboWidth);
    const int drugWidth = std::max(88, m.prescriptionComboWidth);
    const int comboHeight = std::max(20, m.comboHeight);
    const int designLeft = S + 512;
    const int topRowLeft = std::min(designLeft, loadLeft - 4 - zoomWidth - drugWidth);
    const bool inTopRow = m.zoomComboY < m.toolbarHeight;
    const int comboLeft = inTopRow ? topRowLeft : std::min(designLeft, W - 8 - zoomWidth - drugWidth);
    const int height = inTopRow ? std::min(comboHeight, m.toolbarHeight - m.zoomComboY) : comboHeight;
    r.zoomCombo = QRect(comboLeft, m.zoomComboY, zoomWidth, height);
    r.prescriptionCombo = QRect(comboLeft + zoomWidth, m.zoomComboY, drugWidth, height);

    // Whatever the tab count, the toolbar's last slot ends before the combos would stand in its row.
    r.toolbarSlotsRight = topRowLeft - 4;

    // The sample layout's exit button stays inside the window; the tab row ends before it and
    // before combos in its line, and scrolls its tabs when they run out of room.
    int leaveX = m.sampleLeaveX;
    if (m.sampleCaseLayout)
        leaveX = std::max(std::min(SampleLeaveButtonLeft(m.tabCount), W - 8 - m.sampleLeaveWidth), S + 8);
    r.sampleLeave = QRect(leaveX, m.sampleLeaveY, m.sampleLeaveWidth, m.sampleLeaveHeight);
    const int tabsLeft = S + 8;
    const int tabsHeight = nn(m.documentTop - m.tabsTop);
    int tabsRight = tabsLeft + nn(W - S - 14);
    const auto besideTabs = [&](bool shown, const QRect &beside) {
        if (shown && beside.y() < m.tabsTop + tabsHeight && beside.bottom() >= m.tabsTop)
            tabsRight = std::min(tabsRight, beside.x() - 4);
    };
    besideTabs(m.zoomComboShown, r.zoomCombo);
    besideTabs(m.sampleLeaveShown, r.sampleLeave);
    r.tabs = QRect(tabsLeft, m.tabsTop, nn(tabsRight - tabsLeft), tabsHeight);
}

void LayOutSamplePanel(const MainWindowMeasures &m, int S, MainWindowRects &r)
{
    // The panel is the list's side of the splitter; its information label grows upwards until the
    // whole case text shows, the case list giving up the room.
    const int CH = m.clientHeight;
    r.sampleGroup = QRect(0, m.sampleGroupTop, nn(S), nn(CH - 46));
    const int inner = nn(S - 16);
    r.sampleLabel7 = QRect(8, m.sampleLabel7Top, inner, m.sampleLabel7Height);
    const int labelBottom = r.sampleGroup.height() - 6;
    const int labelHeight = std::max(136, m.sampleLabelHeightFor ? m.sampleLabelHeightFor(inner) : 0);
    const int labelTop = std::min(CH - 200, labelBottom - labelHeight);
    r.sampleLabel9 = QRect(8, labelTop, inner, labelHeight);
    const int treeHeight = std::min(CH - 290, labelTop - 4 - m.sampleTreeTop);
    r.sampleTree = QRect(2, m.sampleTreeTop, nn(S - 6), nn(treeHeight));
}

} // namespace

MainWindowRects LayOutMainWindow(const MainWindowMeasures &m)
{
    // The formulas count in the ward's window: W its width, CH the client area below the menu bar
    // and WH the window's height with its title bar, menu bar and borders, which the form made
    // 55 pixels higher than the client area (758 against 703). Taking WH from the client area keeps
    // the status bar at its foot whatever title bar the desktop draws.
    MainWindowRects r;
    const int W = m.width;
    const int CH = m.clientHeight;
    const int WH = CH + kDesignNonClientHeight;
    const int H = CH - m.statusBarHeight - m.toolbarHeight;
    LayOutPatientPanel(m, H, r);
    const int S = r.splitter.x();
    r.document = QRect(S + 6, m.documentTop, nn(W - S - 14), nn(H - 46));
    r.statusBar = QRect(0, WH - 75, nn(W - 10), m.statusBarHeight);
    r.toolbar = QRect(0, 0, nn(W - 2), m.toolbarHeight);
    LayOutDocumentBar(m, S, r);
    LayOutSamplePanel(m, S, r);
    // The template layout's tall caption ends above the status bar in a low window.
    r.templateCaptionHeight = std::clamp(r.statusBar.y() - 4 - m.templateCaptionTop, 0, 288);
    return r;
}

std::array<int, 8> StatusBarPartWidths(int barWidth, int clockWidth, int timeWidth,
                                       const std::function<int(int part)> &need)
{
    // The clock part follows the window (W - 750) but always holds the time; when the bar runs out
    // of room the captions give up what their text does not need, then the lunar date.
    const int clock = std::max({clockWidth, need(5), timeWidth});
    std::array<int, 8> widths{70, 70, 70, 70, 70, clock, 70, 250};
    int total = 0;
    for (int w : widths)
        total += w;
    for (int part : {0, 2, 4, 6, 1, 3}) {
        if (total <= barWidth)
            break;
        int &width = widths[std::size_t(part)];
        const int slimmer = std::min(width, std::max(need(part), std::min(70, width - (total - barWidth))));
        total -= width - slimmer;
        width = slimmer;
    }
    if (total > barWidth)
        widths[7] = std::max(widths[7] - (total - barWidth), 0);
    return widths;
}

QSize FitToScreen(QSize design, QSize available, QSize frame)
{
    return {std::max(0, std::min(design.width(), available.width() - frame.width())),
            std::max(0, std::min(design.height(), available.height() - frame.height()))};
}

} // namespace corvalen
