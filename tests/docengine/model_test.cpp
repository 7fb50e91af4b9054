// The document model's fill operations and table tools, on small fixtures.
#include "ewddocument.h"
#include "ewdformat.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

using namespace corvalen::doc;

namespace {

// Body: "姓名：[姓名]，年龄：[年龄]" then a 2x3 table named "表1" whose first row's first two
// cells are merged; header "页眉[姓名]"; footer "第页".
void buildFixture(EwdDocument &doc)
{
    // Builds the paragraph from three inserts, so that positions 0 to 2 are "姓名：", 3 to 6 are the
    // bold "[姓名]", 7 to 10 are "，年龄：" and 11 to 14 are "[年龄]"; the Bookmark case relies on these
    // numbers.
    QTextCursor c(doc.body());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("姓名："));
    // Only the placeholder is bold, so FilledTextKeepsThePlaceholdersFormat can tell whether a
    // replacement takes the format of the text it replaces.
    c.insertText(QStringLiteral("[姓名]"), bold);
    c.insertText(QStringLiteral("，年龄：[年龄]"));
    c.insertBlock();
    QTextTable *table = c.insertTable(2, 3, standardTableFormat(3));
    doc.setTableName(table, QStringLiteral("表1"));
    // Joins row 0, columns 0 and 1, into one cell, which leaves the table with five cells; the
    // MergedCellByItsSecondColumn case reaches this cell through its second column.
    table->mergeCells(0, 0, 1, 2);
    // The last cell holds a third "[姓名]", so that replacing it counts three hits: one in the body
    // paragraph, one in this cell and one in the header.
    table->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("旧[姓名]"));
    doc.setHeaderText(QStringLiteral("页眉[姓名]"), AlignLeftCode);
    doc.setFooterText(QStringLiteral("第页"), AlignCentreCode);
    // Empty undo stacks and a cleared modified flag mean that after a fill, undo availability and
    // isModified come from that fill alone.
    for (QTextDocument *text : {doc.body(), doc.header(), doc.footer()})
        text->clearUndoRedoStacks();
    doc.setModified(false);
}

// Selects the cell from its first to its last position and returns that selection; the fixture's
// cells each hold a single paragraph, so no paragraph separator appears in the result.
QString cellText(EwdDocument &doc, int row, int column)
{
    const QTextTableCell cell = doc.table(QStringLiteral("表1"))->cellAt(row, column);
    QTextCursor c(doc.body());
    c.setPosition(cell.firstPosition());
    c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

// One parameterised case. Each run builds a fresh fixture and then calls fill on it, so no case
// sees another case's changes.
struct FillCase {
    const char *name;
    std::function<void(EwdDocument &)> fill;
    QString body;   // expected body text, table cells separated as toPlainText gives them
    QString header; // expected header text
    bool changes;   // false: the document must stay as it was, not even marked modified
};

} // namespace

class FillTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTest, FillsAndUndoesInOneStep)
{
    const FillCase &fill = GetParam();
    EwdDocument doc;
    buildFixture(doc);
    // The HTML is captured as well as the plain text, so a case that must change nothing also
    // shows that no formatting changed.
    const QString bodyBefore = doc.body()->toHtml();
    const QString headerBefore = doc.header()->toHtml();

    fill.fill(doc);
    EXPECT_EQ(doc.body()->toPlainText(), fill.body);
    EXPECT_EQ(doc.header()->toPlainText(), fill.header);
    EXPECT_EQ(doc.isModified(), fill.changes);
    // A case that changes nothing has nothing to undo, so the comparison stops at the captured
    // HTML.
    if (!fill.changes) {
        EXPECT_EQ(doc.body()->toHtml(), bodyBefore);
        EXPECT_EQ(doc.header()->toHtml(), headerBefore);
        return;
    }
    // One undo per text document reverts the whole fill.
    for (QTextDocument *text : {doc.body(), doc.header()}) {
        // Some fills leave the header alone, so undo runs only where a step exists; after one undo
        // no further step may remain, which shows that each fill is a single undo step per text
        // document.
        if (text->isUndoAvailable())
            text->undo();
        EXPECT_FALSE(text->isUndoAvailable());
    }
    EXPECT_EQ(doc.body()->toHtml(), bodyBefore);
    EXPECT_EQ(doc.header()->toHtml(), headerBefore);
}

// One newline ends the first paragraph and one opens the table. One more separates each of the
// five cells, with the merged pair counting once, and the last one closes the table. Row 1 column
// 2 holds "旧[姓名]".
const QString fixtureBody = QStringLiteral("姓名：[姓名]，年龄：[年龄]\n\n\n\n\n\n旧[姓名]\n");

INSTANTIATE_TEST_SUITE_P(
    Fills, FillTest,
    testing::Values(
        FillCase{"ReplaceEverywhere",
                 [](EwdDocument &d) { EXPECT_EQ(replaceText(d, QStringLiteral("[姓名]"), QStringLiteral("张三")), 3); },
                 QStringLiteral("姓名：张三，年龄：[年龄]\n\n\n\n\n\n旧张三\n"), QStringLiteral("页眉张三"), true},
        FillCase{"ReplaceWithLongerTextContainingTheSearch",
                 [](EwdDocument &d) { replaceText(d, QStringLiteral("[年龄]"), QStringLiteral("[年龄][年龄]")); },
                 QStringLiteral("姓名：[姓名]，年龄：[年龄][年龄]\n\n\n\n\n\n旧[姓名]\n"), QStringLiteral("页眉[姓名]"), true},
        FillCase{"ReplaceMissingText",
                 [](EwdDocument &d) { EXPECT_EQ(replaceText(d, QStringLiteral("[住址]"), QStringLiteral("x")), 0); },
                 fixtureBody, QStringLiteral("页眉[姓名]"), false},
        FillCase{"ReplaceEmptySearch", [](EwdDocument &d) { replaceText(d, QString(), QStringLiteral("x")); },
                 fixtureBody, QStringLiteral("页眉[姓名]"), false},
        FillCase{"NamedCell",
                 [](EwdDocument &d) { d.setTableCellText(QStringLiteral("表1"), 2, 3, QStringLiteral("新")); },
                 QStringLiteral("姓名：[姓名]，年龄：[年龄]\n\n\n\n\n\n新\n"), QStringLiteral("页眉[姓名]"), true},
        FillCase{"MergedCellByItsSecondColumn",
                 [](EwdDocument &d) { d.setTableCellText(QStringLiteral("表1"), 1, 2, QStringLiteral("合")); },
                 QStringLiteral("姓名：[姓名]，年龄：[年龄]\n\n合\n\n\n\n旧[姓名]\n"), QStringLiteral("页眉[姓名]"), true},
        FillCase{"CellWithLineBreaks",
                 [](EwdDocument &d) { d.setTableCellText(QStringLiteral("表1"), 2, 1, QStringLiteral("一\r\n二")); },
                 QStringLiteral("姓名：[姓名]，年龄：[年龄]\n\n\n\n一\n二\n\n旧[姓名]\n"), QStringLiteral("页眉[姓名]"), true},
        FillCase{"MissingTable",
                 [](EwdDocument &d) { d.setTableCellText(QStringLiteral("表9"), 1, 1, QStringLiteral("x")); },
                 fixtureBody, QStringLiteral("页眉[姓名]"), false},
        FillCase{"RowBeyondTable",
                 [](EwdDocument &d) { d.setTableCellText(QStringLiteral("表1"), 3, 1, QStringLiteral("x")); },
                 fixtureBody, QStringLiteral("页眉[姓名]"), false},
        FillCase{"ColumnZero",
                 [](EwdDocument &d) { d.setTableCellText(QStringLiteral("表1"), 1, 0, QStringLiteral("x")); },
                 fixtureBody, QStringLiteral("页眉[姓名]"), false},
        FillCase{"Bookmark",
                 [](EwdDocument &d) {
                     // Positions 11 to 15 cover exactly "[年龄]": the 3 + 4 + 4 characters before it
                     // put it at 11, and it is 4 characters long.
                     ASSERT_TRUE(d.setBookmark(QStringLiteral("年龄"), 11, 15)); // "[年龄]"
                     // Clearing the flag here means that the expected modified state comes from
                     // setBookmarkText alone.
                     d.setModified(false);
                     d.setBookmarkText(QStringLiteral("年龄"), QStringLiteral("45岁"));
                     EXPECT_EQ(d.bookmarkText(QStringLiteral("年龄")), QStringLiteral("45岁"));
                 },
                 QStringLiteral("姓名：[姓名]，年龄：45岁\n\n\n\n\n\n旧[姓名]\n"), QStringLiteral("页眉[姓名]"), true},
        FillCase{"MissingBookmark",
                 [](EwdDocument &d) { d.setBookmarkText(QStringLiteral("无"), QStringLiteral("x")); }, fixtureBody,
                 QStringLiteral("页眉[姓名]"), false},
        FillCase{"HeaderLines",
                 [](EwdDocument &d) { d.setHeaderText(QStringLiteral("一\r\n二\r三\n四"), AlignCentreCode); },
                 fixtureBody, QStringLiteral("一\n二\n三\n四"), true},
        FillCase{"EmptyHeader", [](EwdDocument &d) { d.setHeaderText(QString(), AlignCentreCode); }, fixtureBody,
                 QString(), true},
        FillCase{"ReadOnlyDocument",
                 [](EwdDocument &d) {
                     // Once the document is not editable, each following edit is expected to be
                     // ignored. This includes the watermark, strokes and bookmarks as well as the
                     // text.
                     d.setEditable(false);
                     replaceText(d, QStringLiteral("[姓名]"), QStringLiteral("张三"));
                     d.setTableCellText(QStringLiteral("表1"), 2, 3, QStringLiteral("新"));
                     d.setHeaderText(QStringLiteral("x"), 0);
                     d.setWatermarkText(QStringLiteral("水印"));
                     d.addStroke({0, {QPointF(1, 1)}, Qt::black, 1});
                     EXPECT_FALSE(d.setBookmark(QStringLiteral("a"), 0, 1));
                     EXPECT_TRUE(d.watermark().text.isEmpty());
                     EXPECT_TRUE(d.strokes().isEmpty());
                 },
                 fixtureBody, QStringLiteral("页眉[姓名]"), false}),
    [](const testing::TestParamInfo<FillCase> &info) { return std::string(info.param.name); });

// The format a cursor reports is that of the character before it, so the check at at + 1 reads the
// first character of "张三", where "[姓名]" was bold.
TEST(EwdDocumentModel, FilledTextKeepsThePlaceholdersFormat)
{
    EwdDocument doc;
    buildFixture(doc);
    replaceText(doc, QStringLiteral("[姓名]"), QStringLiteral("张三"));
    const int at = doc.body()->find(QStringLiteral("张三")).selectionStart();
    QTextCursor c(doc.body());
    c.setPosition(at + 1);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(EwdDocumentModel, HeaderAlignmentApplesToEveryLine)
{
    // Every alignment code is tried, and each line of a two-line header must carry the same code.
    for (int code : {AlignLeftCode, AlignCentreCode, AlignRightCode, AlignJustifyCode, AlignDistributedCode}) {
        SCOPED_TRACE(code);
        EwdDocument doc;
        doc.setHeaderText(QStringLiteral("一\r\n二"), code);
        ASSERT_EQ(doc.header()->blockCount(), 2);
        for (QTextBlock b = doc.header()->begin(); b.isValid(); b = b.next())
            EXPECT_EQ(alignmentCode(b.blockFormat()), code);
    }
}

TEST(EwdDocumentModel, BookmarksFollowTheirText)
{
    // In "前文A中文B后文", "A" is at 2 and "B" at 5. The two point bookmarks sit at 5, just before "B".
    // A range ending at 99 is past the end and is refused, as is an empty name.
    EwdDocument doc;
    doc.body()->setPlainText(QStringLiteral("前文A中文B后文"));
    ASSERT_TRUE(doc.setBookmark(QStringLiteral("A"), 2, 3));
    ASSERT_TRUE(doc.setBookmark(QStringLiteral("点"), 5, 5)); // before "B"
    ASSERT_TRUE(doc.setBookmark(QStringLiteral("点二"), 5, 5));
    ASSERT_TRUE(doc.setBookmark(QStringLiteral("B"), 5, 6));
    EXPECT_FALSE(doc.setBookmark(QStringLiteral("越界"), 3, 99));
    EXPECT_FALSE(doc.setBookmark(QString(), 0, 0));

    QTextCursor c(doc.body());
    // Inserting two characters at position 0 shifts every range by 2, so "A" now covers 4 to 5 and
    // the point bookmarks sit at 7.
    c.insertText(QStringLiteral("新增")); // typing before every bookmark moves them all
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("A")), QStringLiteral("A"));
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("B")), QStringLiteral("B"));

    // Filling the point bookmark inserts at 7. "点二" is expected to stay at 7 while "B" moves on to
    // 9 to 10.
    doc.setBookmarkText(QStringLiteral("点"), QStringLiteral("甲乙"));
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("新增前文A中文甲乙B后文"));
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("点")), QStringLiteral("甲乙"));
    // The other point bookmark stays before the new text, the following one moves with "B".
    EXPECT_EQ(doc.bookmarkRange(QStringLiteral("点二")), (TextRange{7, 7}));
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("B")), QStringLiteral("B"));

    // Empty text turns "点" back into a point at 7, and filling it again inserts there.
    doc.setBookmarkText(QStringLiteral("点"), QString());
    EXPECT_EQ(doc.bookmarkRange(QStringLiteral("点")), (TextRange{7, 7}));
    doc.setBookmarkText(QStringLiteral("点"), QStringLiteral("丙"));
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("新增前文A中文丙B后文"));
    // The expected order is both the order the bookmarks were set in and their order in the text,
    // so this check does not tell the two apart.
    EXPECT_EQ(doc.bookmarkNames(), (QStringList{QStringLiteral("A"), QStringLiteral("点"), QStringLiteral("点二"), QStringLiteral("B")}));
    EXPECT_TRUE(doc.removeBookmark(QStringLiteral("A")));
    EXPECT_FALSE(doc.bookmarkRange(QStringLiteral("A")).isValid());
}

// The name must stay with its table even after text and another table are inserted before it. The
// 1-based address 2, 3 must reach cellAt(1, 2).
TEST(EwdDocumentModel, TableNameTravelsWithItsTable)
{
    EwdDocument doc;
    buildFixture(doc);
    QTextCursor c(doc.body());
    c.insertText(QStringLiteral("前面插入很多文字"));
    c.insertBlock();
    c.insertTable(1, 1); // another, unnamed table before it
    EXPECT_EQ(doc.tableNames(), QStringList{QStringLiteral("表1")});
    EXPECT_EQ(doc.tables().size(), 2);
    doc.setTableCellText(QStringLiteral("表1"), 2, 3, QStringLiteral("仍然找到"));
    EXPECT_EQ(cellText(doc, 1, 2), QStringLiteral("仍然找到"));
}

TEST(EwdDocumentModel, TableLinesAndMerging)
{
    EwdDocument doc;
    buildFixture(doc);
    QTextTable *table = doc.table(QStringLiteral("表1"));
    // The selection runs from cell (1, 0) into cell (1, 1), which makes it a cell selection and
    // not a text one.
    QTextCursor select(doc.body());
    select.setPosition(table->cellAt(1, 0).firstPosition());
    select.setPosition(table->cellAt(1, 1).firstPosition(), QTextCursor::KeepAnchor);
    ASSERT_TRUE(select.hasComplexSelection());

    eraseTableLines(select);
    for (int column : {0, 1}) {
        const QTextTableCellFormat f = table->cellAt(1, column).format().toTableCellFormat();
        EXPECT_EQ(f.leftBorderStyle(), QTextFrameFormat::BorderStyle_None);
        EXPECT_EQ(f.bottomBorderStyle(), QTextFrameFormat::BorderStyle_None);
        EXPECT_EQ(f.topBorder(), 0.0);
    }
    // Cell (1, 2) is outside the selection and keeps no border property at all.
    EXPECT_FALSE(table->cellAt(1, 2).format().hasProperty(QTextFormat::TableCellLeftBorderStyle));
    EXPECT_TRUE(table->format().borderCollapse());

    // A single undo is enough to remove every border change erasing made.
    doc.body()->undo(); // one command, one undo
    EXPECT_FALSE(table->cellAt(1, 0).format().hasProperty(QTextFormat::TableCellLeftBorderStyle));

    // The selection still covers the same two cells after the undo, so drawing gives them solid
    // lines of width 1.
    drawTableLines(select);
    EXPECT_EQ(table->cellAt(1, 1).format().toTableCellFormat().rightBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(table->cellAt(1, 1).format().toTableCellFormat().rightBorder(), 1.0);

    // After merging, cellAt(1, 1) returns the merged cell, which starts at column 0 and spans 2
    // columns.
    mergeCells(select);
    EXPECT_EQ(table->cellAt(1, 1).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(1, 1).column(), 0);

    // A cursor in one cell without a selection merges nothing but draws that cell's lines.
    QTextCursor inCell = table->cellAt(1, 2).firstCursorPosition();
    mergeCells(inCell);
    EXPECT_EQ(table->cellAt(1, 2).columnSpan(), 1);
    drawTableLines(inCell);
    EXPECT_EQ(table->cellAt(1, 2).format().toTableCellFormat().topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);

    // Outside any table nothing happens.
    QTextCursor outside(doc.body());
    // Comparing whole HTML shows that neither tool changed any format outside a table.
    const QString before = doc.body()->toHtml();
    eraseTableLines(outside);
    mergeCells(outside);
    EXPECT_EQ(doc.body()->toHtml(), before);
}

TEST(EwdDocumentModel, AlignmentCodes)
{
    EwdDocument doc;
    doc.body()->setPlainText(QStringLiteral("一\n二\n三"));
    QTextCursor c(doc.body());
    // NextBlock with KeepAnchor moves from the start of block 0 to the start of block 1, so both
    // blocks are in the selection and block 2 is not.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor); // blocks one and two
    applyAlignment(c, AlignDistributedCode);
    EXPECT_EQ(alignmentCode(doc.body()->findBlockByNumber(0).blockFormat()), AlignDistributedCode);
    EXPECT_EQ(alignmentCode(doc.body()->findBlockByNumber(1).blockFormat()), AlignDistributedCode);
    EXPECT_EQ(alignmentCode(doc.body()->findBlockByNumber(2).blockFormat()), AlignLeftCode);
    // Distributed alignment is expected to read as Qt's AlignJustify together with a mark of its
    // own, which alignmentCode tells apart.
    EXPECT_EQ(doc.body()->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);

    applyAlignment(c, AlignJustifyCode); // justified drops the distributed mark
    EXPECT_EQ(alignmentCode(doc.body()->findBlockByNumber(0).blockFormat()), AlignJustifyCode);
    applyAlignment(c, AlignRightCode);
    EXPECT_EQ(alignmentCode(doc.body()->findBlockByNumber(1).blockFormat()), AlignRightCode);
    applyAlignment(c, 7); // unknown: nothing
    EXPECT_EQ(alignmentCode(doc.body()->findBlockByNumber(1).blockFormat()), AlignRightCode);
    // The undo brings back Justify and not Right, so the unknown code 7 is expected to add no undo
    // step of its own.
    doc.body()->undo();
    EXPECT_EQ(alignmentCode(doc.body()->findBlockByNumber(1).blockFormat()), AlignJustifyCode);
}

TEST(EwdDocumentModel, PicturesAndFields)
{
    EwdDocument doc;
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Picture names are numbered in the order pictures are added, starting at 1.
    const QString name = doc.addPicture(image);
    EXPECT_EQ(name, QStringLiteral("pictures/1.png"));
    EXPECT_EQ(doc.addPicture(image), QStringLiteral("pictures/2.png"));
    EXPECT_EQ(doc.picture(name).pixelColor(1, 1), QColor(Qt::green));
    // A picture added to the document must also be a resource of the header, not only of the body.
    EXPECT_FALSE(doc.header()->resource(QTextDocument::ImageResource, QUrl(name)).isNull());
    // A name that climbs out of the pictures folder is refused, and so are bytes that are not an
    // image.
    EXPECT_FALSE(doc.addPictureData(QStringLiteral("../etc/passwd"), doc.pictureData(name)));
    EXPECT_FALSE(doc.addPictureData(QStringLiteral("pictures/x.png"), QByteArray("not a picture")));

    QTextCursor c(doc.body());
    // The picture takes position 0 and the page-number field position 1. A probe at 2 therefore
    // reads the field, and a probe at 1 reads the picture.
    insertPicture(c, name);
    insertPageNumberField(c);
    EXPECT_EQ(doc.body()->characterAt(0), QChar::ObjectReplacementCharacter);
    QTextCursor probe(doc.body());
    probe.setPosition(2);
    EXPECT_EQ(probe.charFormat().objectType(), PageNumberObjectType);
    probe.setPosition(1);
    EXPECT_EQ(probe.charFormat().toImageFormat().name(), name);
}

TEST(EwdDocumentModel, ModifiedFlagFollowsEveryPart)
{
    EwdDocument doc;
    int signals = 0;
    // The count tracks every change of the flag: two rises and two resets give 4. Repeating an
    // equal watermark colour adds none.
    QObject::connect(&doc, &EwdDocument::modifiedChanged, [&signals](bool) { ++signals; });
    EXPECT_FALSE(doc.isModified());
    QTextCursor(doc.footer()).insertText(QStringLiteral("x"));
    EXPECT_TRUE(doc.isModified());
    doc.setModified(false);
    EXPECT_FALSE(doc.isModified());
    doc.setWatermarkColour(8429696);
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.watermark().qcolor(), QColor(128, 160, 128));
    doc.setModified(false);
    doc.setWatermarkColour(8429696); // no change, no flag
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(signals, 4);
}

// A fill or replacement that would make the record unsavable (a paragraph past what its layout
// bears) is not made; one that keeps it within the limits is.
TEST(EwdDocumentModel, ReplacementBeyondTheLimitsIsNotMade)
{
    EwdDocument doc;
    // The body is "姓名：" followed by 200 copies of "甲", for 203 characters on one line.
    QTextCursor(doc.body()).insertText(QStringLiteral("姓名：") + QString(200, QChar(0x7532)));
    const QString before = doc.body()->toPlainText();
    // Replacing each "甲" with 2000 letters would give one paragraph of about 400,000 characters.
    // The check reports the layout limit, and replaceText then makes no replacement and leaves the
    // text as it was.
    EXPECT_EQ(ewdLimitAfterReplace(doc, QStringLiteral("甲"), QString(2000, QLatin1Char('x'))), EwdLimit::Layout);
    EXPECT_EQ(replaceText(doc, QStringLiteral("甲"), QString(2000, QLatin1Char('x'))), 0);
    EXPECT_EQ(doc.body()->toPlainText(), before);
    // At 20 letters each the paragraph grows to 3 + 200 × 20 = 4003 characters, which stays within
    // the limits, so all 200 are replaced.
    EXPECT_EQ(replaceText(doc, QStringLiteral("甲"), QString(20, QLatin1Char('x'))), 200);
    EXPECT_EQ(doc.body()->toPlainText().size(), 3 + 200 * 20);
    EXPECT_EQ(ewdLimitBroken(doc), EwdLimit::None);
}
