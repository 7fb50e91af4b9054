/*
 * Checks the fixed reference texts and the windows that show them: the solar-terms, JOA score,
 * cervical types and hepatitis B text-box windows, and the four-tab disease comparison window.
 * Text tests split each text into lines and check counts, row shapes, section order and chosen
 * wording. Window tests check titles, sizes, read-only boxes, and that text fits without scrolling
 * at the design size. They also check that exactly one comparison pane shows for the current tab,
 * chosen by its caption. Each window is built fresh, so reopening is tested by constructing a
 * second one.
 */
#include "qstringprint.h"
#include "diseasecomparisonwindow.h"
#include "referencetexts.h"
#include "textboxwindow.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTabBar>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace corvalen;

namespace {

// Splits only on newline, so empty lines, including a leading one, count as lines.
QStringList Lines(const QString &text) { return text.split(QLatin1Char('\n')); }

// Panes are either rich or plain text editors; any other widget yields an empty string.
QString PaneText(QWidget *pane)
{
    if (auto *rich = qobject_cast<QTextEdit *>(pane))
        return rich->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(pane))
        return plain->toPlainText();
    return {};
}

TEST(SolarTermsWindow, ShowsTheTermsLineByLine)
{
    SolarTermsWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("农历24节气表"));
    EXPECT_EQ(window.size(), QSize(341, 198));
    const QStringList expected = {
        QString(),
        QStringLiteral("  立春：2.4   雨水：2.18    惊蛰：3.5    春分：3.20"),
        QString(),
        QStringLiteral("  清明：4.4   谷雨：4.20    立夏：5.5    小满：5.21"),
        QString(),
        QStringLiteral("  芒种：6.5   夏至：6.21    小暑：7.7    大暑：7.23"),
        QString(),
        QStringLiteral("  立秋：8.7   处暑：8.23    白露：9.7    秋分：9.23"),
        QString(),
        QStringLiteral("  寒露：10.8   霜降：10.23    立冬：11.7    小雪：11.22"),
        QString(),
        QStringLiteral("  大雪：12.7   冬至：12.22    小寒：1.5    大寒：1.20"),
    };
    // Twelve lines: an empty line before each of six lines, each holding four terms with month.day
    // dates.
    EXPECT_EQ(Lines(window.text()), expected);
}

TEST(SolarTermsWindow, EveryLineFitsTheBoxUnwrapped)
{
    SolarTermsWindow window;
    window.show();
    QPlainTextEdit *box = window.textBox();
    EXPECT_EQ(window.size(), QSize(341, 198));
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    // A zero maximum means the whole text fits vertically.
    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
}

TEST(HepatitisBPanel, IsATableWhoseRowsAllShow)
{
    HepatitisBPanelWindow window;
    window.show();
    QTableWidget *table = window.table();
    const QStringList heading = {QStringLiteral("序号"), QStringLiteral("HBsAg"), QStringLiteral("抗-HBs"),
                                 QStringLiteral("HBeAg"), QStringLiteral("抗-HBe"), QStringLiteral("抗-HBc"),
                                 QStringLiteral("结果分析")};
    ASSERT_EQ(table->columnCount(), heading.size());
    for (int column = 0; column < table->columnCount(); ++column)
        EXPECT_EQ(table->horizontalHeaderItem(column)->text(), heading[column]);
    ASSERT_EQ(table->rowCount(), 12);
    // Row index 1 is the second entry, numbered 2, and column 6 holds its analysis.
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(table->item(1, 6)->text(),
              QStringLiteral("急性乙肝感染阶段或者是慢乙肝表面抗原携带者，传染性弱些。"));
    EXPECT_EQ(table->item(11, 5)->text(), QStringLiteral("+"));
    // Every row, the wrapped analyses included, shows without scrolling at the design size.
    EXPECT_EQ(table->verticalScrollBar()->maximum(), 0);
    // No column needs horizontal scrolling either.
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
}

TEST(TextBoxWindows, TitlesSizesAndBackgrounds)
{
    // Each case owns its window; grey and alwaysScroll give the expected base colour and
    // scroll-bar policy.
    struct Case {
        std::unique_ptr<TextBoxWindow> window;
        const char *title;
        QSize size;
        bool grey;
        bool alwaysScroll;
    };
    Case cases[] = {
        {std::make_unique<JoaScoreWindow>(), "JOA评分表", {591, 535}, false, true},
        {std::make_unique<CervicalTypesWindow>(), "颈椎病分型", {552, 494}, true, true},
        {std::make_unique<HepatitisBPanelWindow>(), "乙肝两对半结果分析表", {601, 342}, true, false},
        {std::make_unique<SolarTermsWindow>(), "农历24节气表", {341, 198}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.window->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(c.window->size(), c.size);
        const QColor base = c.window->textBox()->palette().color(QPalette::Base);
        // Grey means the base colour's lightness is below 240.
        EXPECT_EQ(base.lightness() < 240, c.grey) << base.name().toStdString();
        EXPECT_EQ(c.window->textBox()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.alwaysScroll);
        // Every box checked here is read-only.
        EXPECT_TRUE(c.window->textBox()->isReadOnly());
    }
}

TEST(TextBoxWindows, EveryOpeningShowsTheFixedTextAgain)
{
    QString first;
    {
        CervicalTypesWindow window;
        first = window.text();
        // Editing one window's box must not reach the next window, whose text must still equal
        // CervicalTypesText.
        window.textBox()->setPlainText(QStringLiteral("被改掉的内容"));
    }
    CervicalTypesWindow again;
    EXPECT_EQ(again.text(), first);
    EXPECT_EQ(first, CervicalTypesText());
}

TEST(HepatitisBPanel, TwelveRowsWithTheirLayout)
{
    const QStringList lines = Lines(HepatitisBPanelText());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("序号\tHBsAg\t抗-HBs\tHBeAg\t抗-HBe\t抗-HBc")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  结   果   分   析")));

    QList<int> rowLines;
    for (int i = 0; i < lines.size(); ++i) {
        // Table rows are the lines that start with a space and contain a tab; the heading starts
        // with 序号, so it is not counted.
        if (lines[i].startsWith(QLatin1Char(' ')) && lines[i].contains(QLatin1Char('\t')))
            rowLines << i;
    }
    ASSERT_EQ(rowLines.size(), 12);
    for (int n = 1; n <= 12; ++n) {
        const QString line = lines[rowLines[n - 1]];
        // Each row begins with a space, its number and a tab, row 12 included.
        EXPECT_TRUE(line.startsWith(QStringLiteral(" %1\t").arg(n))) << n;
        const bool wrapped = n >= 2 && n <= 5;
        // Rows 2 to 5 carry a run of 50 spaces inside the analysis, as the expected row 2 below
        // shows; no other row does.
        EXPECT_EQ(line.contains(QString(50, QLatin1Char(' '))), wrapped) << n;
        // Rows 2 to 6 follow one another; every other row is followed by an empty line.
        if (n < 12) {
            const int gap = rowLines[n] - rowLines[n - 1];
            // For example, rows 1 and 2 are two lines apart, while rows 2 and 3 are one line
            // apart.
            EXPECT_EQ(gap, wrapped ? 1 : 2) << n;
        }
    }
    EXPECT_EQ(lines[rowLines[0]], QStringLiteral(" 1\t+\t-\t+\t-\t+\t俗称乙肝大三阳，说明患者为急性或慢性乙肝感染，传染性强。"));
    EXPECT_EQ(lines[rowLines[1]], QStringLiteral(" 2\t+\t-\t-\t-\t+\t急性乙肝感染阶段或者是慢乙肝表面抗原携带者，传染性")
                                      + QString(50, QLatin1Char(' ')) + QStringLiteral("弱些。"));
    EXPECT_EQ(lines[rowLines[11]], QStringLiteral("12\t+\t-\t+\t+\t+\t急性乙肝感染趋向恢复或者为慢性携带者。").prepend(QLatin1Char(' ')));
}

TEST(JoaAndCervical, SectionsInTheirOrder)
{
    const QString joa = JoaScoreText();
    int at = 0;
    for (const char *part : {"JOA评分：", "1．主观症状（9分）", "2.临床体征(6分)", "3．日常活动受限度(ADL)(14分)",
                             "正常    轻度受限    明显受限", "4．膀胱功能(-6-0分)", "总计："}) {
        // Each search starts where the last part was found, so the parts must appear in this
        // order. A missing part gives -1 and fails the check, and max keeps the search position
        // from going back.
        const int found = joa.indexOf(QString::fromUtf8(part), at);
        EXPECT_GE(found, at) << part;
        at = std::max(at, found);
    }
    const QString cervical = CervicalTypesText();
    at = 0;
    for (const char *part : {"颈椎病分型", "1．颈型颈椎病", "2．神经根型颈椎病", "C4-5：肱二头肌反射",
                             "C7-T1：前臂尺侧、小指处皮肤", "3．脊髓型颈椎病", "4．椎动脉型颈椎病",
                             "5．交感型颈椎病", "6．其他型颈椎病"}) {
        const int found = cervical.indexOf(QString::fromUtf8(part), at);
        EXPECT_GE(found, at) << part;
        at = std::max(at, found);
    }
}

// Rows of a comparison text: lines that pair names with "……".
QStringList Rows(const QString &text)
{
    QStringList rows;
    for (const QString &line : Lines(text)) {
        if (line.contains(QStringLiteral("……")))
            rows << line;
    }
    return rows;
}

TEST(DiseaseComparisonTexts, InternalMedicineHas58Rows)
{
    const QStringList lines = Lines(InternalDiseasesText());
    EXPECT_TRUE(lines.first().isEmpty());
    const QStringList rows = Rows(InternalDiseasesText());
    ASSERT_EQ(rows.size(), 58);
    // With 59 lines and an empty first line, every line after the first is a row.
    EXPECT_EQ(lines.size(), 59);
    EXPECT_EQ(rows[0], QStringLiteral("*糖尿病……(消渴)"));
    EXPECT_EQ(rows[1], QStringLiteral("*甲状腺功能亢进……(瘿气、瘿病)"));
    EXPECT_EQ(rows[2], QStringLiteral("*冠状动脉粥样硬化性心脏病……(胸痹、真心痛)"));
    EXPECT_EQ(rows[57], QStringLiteral("*流行性乙型脑炎……暑温"));
    for (int i = 0; i < 58; ++i) {
        EXPECT_TRUE(rows[i].startsWith(QLatin1Char('*'))) << i;
        const QString chinese = rows[i].section(QStringLiteral("……"), 1);
        // Only the first 18 rows give the second name in parentheses.
        EXPECT_EQ(chinese.startsWith(QLatin1Char('(')) && chinese.endsWith(QLatin1Char(')')), i < 18) << i;
    }
}

TEST(DiseaseComparisonTexts, SurgeryHasThreeSectionsOf18_21_47Rows)
{
    const QStringList lines = Lines(SurgicalDiseasesText());
    struct Section { const char *heading; int rows; const char *first; const char *last; };
    const Section sections[] = {
        {"男性前阴病类", 18, "*睾丸(附睾)炎……子痈", "*男性不育……不育"},
        {"颈瘿病类,乳房病类", 21, "*单纯性弥漫性甲状腺肿,地方性甲状腺肿……气瘿", "*乳晕部湿疹……乳头湿疹"},
        {"疮疡病类", 47, nullptr, "*下肢静脉曲张……青筋腿"},
    };
    // Walks the lines section by section: an empty separator before every section but the first,
    // then the heading, then the rows.
    int line = 0;
    for (const Section &s : sections) {
        SCOPED_TRACE(s.heading);
        if (line > 0) {
            ASSERT_LT(line, lines.size());
            EXPECT_TRUE(lines[line++].isEmpty());
        }
        // The section's rows must lie within the text: line + rows may equal the line count but
        // not exceed it.
        ASSERT_LT(line + s.rows, lines.size() + 1);
        EXPECT_EQ(lines[line++], QString::fromUtf8(s.heading));
        for (int r = 0; r < s.rows; ++r)
            EXPECT_TRUE(lines[line + r].startsWith(QLatin1Char('*')) && lines[line + r].contains(QStringLiteral("……")))
                << lines[line + r].toStdString();
        if (s.first)
            EXPECT_EQ(lines[line], QString::fromUtf8(s.first));
        EXPECT_EQ(lines[line + s.rows - 1], QString::fromUtf8(s.last));
        line += s.rows;
    }
    // The sections use the whole text: 3 headings, 2 separators and 18 + 21 + 47 rows make 91
    // lines.
    EXPECT_EQ(line, lines.size());
    // Index 18 + 21 + 5 = 44 is the third section's first row: heading at 0, rows 1 to 18,
    // separator 19, heading 20, rows 21 to 41, separator 42, heading 43.
    EXPECT_TRUE(lines[sections[0].rows + 21 + 5].contains(QStringLiteral("疖")));
}

TEST(DiseaseComparisonTexts, GynaecologyAndPaediatricsHas20Rows)
{
    const QStringList lines = Lines(GynaePaediatricDiseasesText());
    // An empty first line, then 20 rows that each start with a space.
    ASSERT_EQ(lines.size(), 21);
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_EQ(lines[1], QStringLiteral(" *更年期综合征……绝经前后诸证"));
    EXPECT_EQ(lines[10], QStringLiteral(" *子宫脱垂……阴挺"));
    EXPECT_EQ(lines[11], QStringLiteral(" *营养不良……疳积"));
    EXPECT_EQ(lines[18], QStringLiteral(" *风疹……风痧"));
    EXPECT_EQ(lines[20], QStringLiteral(" *急惊风（惊厥）……惊风、抽风"));
}

TEST(DiseaseComparisonTexts, RheumaticHas40NumberedRowsEachFollowedByAnEmptyLine)
{
    const QStringList lines = Lines(RheumaticBoneDiseasesText());
    ASSERT_EQ(lines.size(), 80);
    for (int n = 1; n <= 40; ++n) {
        const QString row = lines[2 * (n - 1)];
        EXPECT_TRUE(row.startsWith(QString::number(n) + QLatin1Char(' '))) << n;
        EXPECT_TRUE(lines[2 * (n - 1) + 1].isEmpty()) << n;
        const bool noGap = n == 12 || n == 13 || n == 14 || n == 18 || n == 22;
        // Five rows have no space before the ellipsis; every other row has one.
        EXPECT_EQ(row.contains(QStringLiteral(" ……")), !noGap) << n;
    }
    EXPECT_EQ(lines[0], QStringLiteral("1 风湿热 ……行痹、热痹"));
    EXPECT_EQ(lines[2 * 11], QStringLiteral("12 多发性大动脉炎……脉痹、无脉痹"));
    EXPECT_EQ(lines[2 * 20], QStringLiteral("21 骨关节炎 ……"));
    EXPECT_EQ(lines[2 * 39], QStringLiteral("40 骨质疏松症 ……骨痿、骨痹"));
}

TEST(ReferenceTexts, TermsArePrintedCorrectly)
{
    // Each wrong form was once printed here: a look-alike character that names another disease, a
    // non-standard term, a muscle of another root, or a claim the finding does not support. Each
    // right form is what the text says instead.
    const QString text = SolarTermsText() + JoaScoreText() + CervicalTypesText() + HepatitisBPanelText()
                         + InternalDiseasesText() + SurgicalDiseasesText() + GynaePaediatricDiseasesText()
                         + RheumaticBoneDiseasesText();
    // The eight texts are joined, so one search covers all of them.
    for (const char *right : {"风痧", "狐惑", "骨痿", "痿证", "痿痹", "*风疹……风痧", "干燥综合征", "雷诺综合征",
                              "绝经前后诸证", "血虚、萎黄、虚劳、疳证", "C4-5：肱二头肌反射改变，三角肌、上臂外侧皮肤",
                              "椎间孔挤压试验（压头试验）", "续此种状态者", "急性或慢性乙肝感染，传染性强"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(right))) << right;
    for (const char *wrong : {"风沙", "孤惑", "骨瘘", "瘘症", "瘘痹", "风疹-", "综合症", "诸征", "虚痨",
                              "C4-5：肱二头肌反射改变，三头肌", "压颈试验", "此种态", "可转变为肝癌", "是慢性肝炎"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(wrong))) << wrong;
}

void ExpectOnlyPaneOf(const DiseaseComparisonWindow &window, const QString &caption)
{
    // The pane for the caption must exist. Counting uses isHidden, so the check also works for a
    // window never shown.
    QWidget *expected = window.paneFor(caption);
    ASSERT_NE(expected, nullptr);
    int visible = 0;
    for (QWidget *pane : window.panes()) {
        if (!pane->isHidden())
            ++visible;
    }
    // Exactly one pane is not hidden, and it must be the caption's.
    EXPECT_EQ(visible, 1);
    EXPECT_FALSE(expected->isHidden()) << caption.toStdString();
}

TEST(DiseaseComparisonWindow, OpensOnInternalMedicineWithItsPane)
{
    DiseaseComparisonWindow window;
    EXPECT_TRUE(window.windowTitle().isEmpty());
    EXPECT_EQ(window.size(), QSize(443, 520));
    ASSERT_EQ(window.tabs()->count(), 4);
    EXPECT_EQ(window.tabs()->objectName(), QStringLiteral("高级选择夹1"));
    const QStringList captions = {QStringLiteral("内科疾病"), QStringLiteral("外科疾病"),
                                  QStringLiteral("妇儿科疾病"), QStringLiteral("风湿骨病")};
    const QStringList names = {QStringLiteral("超级编辑框2"), QStringLiteral("超级编辑框3"),
                               QStringLiteral("编辑框1"), QStringLiteral("超级编辑框1")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window.tabs()->tabText(i), captions[i]);
        EXPECT_EQ(window.paneFor(captions[i])->objectName(), names[i]);
        // All four panes share one size.
        EXPECT_EQ(window.paneFor(captions[i])->geometry().size(), QSize(440, 456));
    }
    // The gynaecology pane is a plain editor and the rheumatic one a rich editor, which is why
    // PaneText handles both.
    EXPECT_NE(qobject_cast<QPlainTextEdit *>(window.paneFor(captions[2])), nullptr);
    EXPECT_NE(qobject_cast<QTextEdit *>(window.paneFor(captions[3])), nullptr);
    EXPECT_EQ(window.tabs()->currentIndex(), 0);
    ExpectOnlyPaneOf(window, captions[0]);
    // Hidden panes are still filled with their texts.
    EXPECT_EQ(PaneText(window.paneFor(captions[1])), SurgicalDiseasesText());
    EXPECT_EQ(PaneText(window.paneFor(captions[3])), RheumaticBoneDiseasesText());
}

TEST(DiseaseComparisonWindow, AnySequenceOfTabChangesLeavesOnePaneVisible)
{
    DiseaseComparisonWindow window;
    window.show();
    // A fixed seed makes the 60 tab choices the same on every run.
    std::mt19937 random(20261215);
    for (int step = 0; step < 60; ++step) {
        const int index = int(random() % 4);
        window.tabs()->setCurrentIndex(index);
        ExpectOnlyPaneOf(window, window.tabs()->tabText(index));
        // Once the window is shown, the chosen pane is also really visible, not only not hidden.
        EXPECT_TRUE(window.paneFor(window.tabs()->tabText(index))->isVisible());
    }
}

TEST(DiseaseComparisonWindow, ThePaneFollowsTheCaptionNotTheIndex)
{
    DiseaseComparisonWindow window;
    window.tabs()->moveTab(3, 0); // "风湿骨病" now first
    window.tabs()->setCurrentIndex(0);
    // The handler is also called directly; it must pick the pane of the caption now at index 0,
    // 风湿骨病, not the pane first placed at that index.
    window.OnDiseaseComparisonTabChanged();
    ExpectOnlyPaneOf(window, QStringLiteral("风湿骨病"));
}

TEST(DiseaseComparisonWindow, ReopeningShowsInternalMedicineAgain)
{
    {
        DiseaseComparisonWindow window;
        window.tabs()->setCurrentIndex(2);
        ExpectOnlyPaneOf(window, QStringLiteral("妇儿科疾病"));
    }
    DiseaseComparisonWindow again;
    // The new window starts on tab 0, whatever the previous window chose.
    EXPECT_EQ(again.tabs()->currentIndex(), 0);
    ExpectOnlyPaneOf(again, QStringLiteral("内科疾病"));
}

} // namespace
