// The .ewd file: everything the model holds survives a save and an open; bad files are refused.
#include "ewddocument.h"
#include "ewdformat.h"
#include "pagerenderer.h"
#include "testrundir.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace corvalen::doc;

namespace {

QMap<int, QVariant> props(const QTextFormat &format)
{
    QMap<int, QVariant> map = format.properties();
    map.remove(QTextFormat::ObjectIndex);
    return map;
}

} // namespace

// Readable failure messages for format comparisons.
QT_BEGIN_NAMESPACE
void PrintTo(const QMap<int, QVariant> &map, std::ostream *os)
{
    QString text;
    QDebug debug(&text);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        debug << Qt::hex << it.key() << Qt::dec << it.value();
    *os << text.toStdString();
}
QT_END_NAMESPACE

namespace {

// Compares two text documents block by block and fragment by fragment, formats by properties().
void expectSameText(const QTextDocument &a, const QTextDocument &b, const char *what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(a.toRawText(), b.toRawText());
    ASSERT_EQ(a.characterCount(), b.characterCount());
    EXPECT_EQ(props(a.rootFrame()->frameFormat()), props(b.rootFrame()->frameFormat()));
    EXPECT_EQ(a.defaultFont().families(), b.defaultFont().families());
    EXPECT_EQ(a.defaultFont().pointSizeF(), b.defaultFont().pointSizeF());
    QTextBlock x = a.begin();
    QTextBlock y = b.begin();
    for (; x.isValid() && y.isValid(); x = x.next(), y = y.next()) {
        SCOPED_TRACE(x.text().toStdString());
        EXPECT_EQ(x.position(), y.position());
        EXPECT_EQ(props(x.blockFormat()), props(y.blockFormat()));
        EXPECT_EQ(props(x.charFormat()), props(y.charFormat()));
        ASSERT_EQ(x.textList() != nullptr, y.textList() != nullptr);
        if (x.textList()) {
            EXPECT_EQ(props(x.textList()->format()), props(y.textList()->format()));
        }
        auto f = x.begin();
        auto g = y.begin();
        for (; !f.atEnd() && !g.atEnd(); ++f, ++g) {
            EXPECT_EQ(f.fragment().text(), g.fragment().text());
            EXPECT_EQ(props(f.fragment().charFormat()), props(g.fragment().charFormat()));
        }
        EXPECT_TRUE(f.atEnd() && g.atEnd());
    }
    EXPECT_FALSE(x.isValid() || y.isValid());

    // Tables: structure, spans and every cell's format (per-cell borders live there).
    QList<QTextFrame *> fa = a.rootFrame()->childFrames();
    QList<QTextFrame *> fb = b.rootFrame()->childFrames();
    std::function<void(QList<QTextFrame *>, QList<QTextFrame *>)> frames = [&](auto la, auto lb) {
        ASSERT_EQ(la.size(), lb.size());
        for (qsizetype i = 0; i < la.size(); ++i) {
            EXPECT_EQ(props(la[i]->frameFormat()), props(lb[i]->frameFormat()));
            auto *ta = qobject_cast<QTextTable *>(la[i]);
            auto *tb = qobject_cast<QTextTable *>(lb[i]);
            ASSERT_EQ(ta != nullptr, tb != nullptr);
            if (ta) {
                ASSERT_EQ(ta->rows(), tb->rows());
                ASSERT_EQ(ta->columns(), tb->columns());
                for (int r = 0; r < ta->rows(); ++r) {
                    for (int c = 0; c < ta->columns(); ++c) {
                        const QTextTableCell ca = ta->cellAt(r, c);
                        const QTextTableCell cb = tb->cellAt(r, c);
                        EXPECT_EQ(ca.row(), cb.row());
                        EXPECT_EQ(ca.column(), cb.column());
                        EXPECT_EQ(ca.rowSpan(), cb.rowSpan());
                        EXPECT_EQ(ca.columnSpan(), cb.columnSpan());
                        EXPECT_EQ(props(ca.format()), props(cb.format()));
                    }
                }
            }
            frames(la[i]->childFrames(), lb[i]->childFrames());
        }
    };
    frames(fa, fb);
}

QImage smallPicture(QColor colour)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QTextCharFormat face(const QString &family, double size = 12)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    format.setFontPointSize(size);
    return format;
}

// A document with every part the model has.
void buildEveryFeature(EwdDocument &doc)
{
    QTextDocument *body = doc.body();
    QTextCursor c(body);
    // A table at the very start and an empty paragraph after a table: the places HTML gets wrong.
    QTextTable *first = c.insertTable(1, 2, standardTableFormat(2));
    first->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("首"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("宋体正文"), face(QStringLiteral("宋体")));
    c.insertText(QStringLiteral("仿宋"), face(QStringLiteral("仿宋")));
    c.insertText(QStringLiteral("仿宋_GB2312"), face(QStringLiteral("仿宋_GB2312"), 14));
    c.insertText(QStringLiteral("楷体_GB2312"), face(QStringLiteral("楷体_GB2312")));
    c.insertText(QStringLiteral("黑体"), face(QStringLiteral("黑体"), 16));
    QTextCharFormat super = face(QStringLiteral("宋体"));
    super.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText(QStringLiteral("2"), super);
    QTextCharFormat sub = face(QStringLiteral("宋体"));
    sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    c.insertText(QStringLiteral("x"), sub);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(10, 20, 30));
    bold.setUnderlineStyle(QTextCharFormat::DashUnderline);
    c.insertText(QStringLiteral("粗"), bold);

    c.insertBlock();
    c.insertText(QStringLiteral("第"));
    insertPageNumberField(c);
    c.insertText(QStringLiteral("页"));

    c.insertBlock();
    c.insertText(QStringLiteral("全匀齐的一段"));
    applyAlignment(c, AlignDistributedCode);

    c.insertBlock();
    QTextBlockFormat indented;
    indented.setIndent(2);
    indented.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    indented.setTabPositions({QTextOption::Tab(40, QTextOption::RightTab)});
    c.setBlockFormat(indented);
    const QString picture = doc.addPicture(smallPicture(Qt::red));
    c.insertText(QStringLiteral("图："));
    insertPicture(c, picture, QSizeF(30, 20));

    c.insertBlock(QTextBlockFormat());
    QTextListFormat listFormat;
    listFormat.setStyle(QTextListFormat::ListDecimal);
    c.insertList(listFormat);
    c.insertText(QStringLiteral("第一项"));
    c.insertBlock();
    c.insertText(QStringLiteral("第二项"));

    c.insertBlock(QTextBlockFormat());
    c.setBlockFormat(QTextBlockFormat());
    QTextTable *named = c.insertTable(3, 3, standardTableFormat(3));
    doc.setTableName(named, QStringLiteral("病人信息"));
    named->mergeCells(0, 0, 1, 2);
    named->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("姓名"));
    named->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("中"));
    QTextCursor cell = named->cellAt(1, 0).firstCursorPosition();
    eraseTableLines(cell); // an explicit "no border" on every side
    QTextCursor drawn = named->cellAt(2, 2).firstCursorPosition();
    drawTableLines(drawn);
    QTextCursor inner = named->cellAt(2, 0).firstCursorPosition();
    inner.insertText(QStringLiteral("内"));
    inner.insertTable(2, 2)->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("嵌"));
    // Only one side set to none, another left unset.
    QTextTableCellFormat oneSide = named->cellAt(1, 2).format().toTableCellFormat();
    oneSide.setLeftBorderStyle(QTextFrameFormat::BorderStyle_None);
    oneSide.setLeftBorder(0);
    named->cellAt(1, 2).setFormat(oneSide);

    c.movePosition(QTextCursor::End);
    c.insertBlock(); // empty paragraph after the table
    c.insertBlock();
    c.insertText(QStringLiteral("末段"));

    // Bookmarks: a range, two at one point, one at a paragraph's end.
    const int range = body->find(QStringLiteral("宋体正文")).selectionStart();
    ASSERT_TRUE(doc.setBookmark(QStringLiteral("姓名"), range, range + 4));
    const int point = body->find(QStringLiteral("全匀齐")).selectionStart();
    ASSERT_TRUE(doc.setBookmark(QStringLiteral("甲"), point, point));
    ASSERT_TRUE(doc.setBookmark(QStringLiteral("乙"), point, point));
    const int end = body->find(QStringLiteral("末段")).selectionEnd();
    ASSERT_TRUE(doc.setBookmark(QStringLiteral("末"), end, end));

    doc.setHeaderText(QStringLiteral("第一行\r\n第二行"), AlignCentreCode);
    QTextCursor h(doc.header());
    h.movePosition(QTextCursor::End);
    insertPageNumberField(h);
    doc.setFooterText(QStringLiteral("第页"), AlignRightCode);
    QTextCursor f(doc.footer());
    f.setPosition(1);
    insertPageNumberField(f);

    doc.setWatermark({QStringLiteral("病历取消"), {false, 120, QStringLiteral("楷体_GB2312")}, 8429696, false});
    doc.addStroke({0, {QPointF(10.5, 20.25), QPointF(30.125, 40)}, QColor(255, 0, 0, 200), 0.7});
    doc.addStroke({2, {QPointF(1.0 / 3.0, 2)}, Qt::blue, 1.5});
    PageSetup setup;
    setup.paper = QPageSize::A5;
    setup.orientation = QPageLayout::Landscape;
    setup.marginsMm = QMarginsF(10, 20, 30, 40);
    setup.headerDistanceMm = 12;
    setup.footerDistanceMm = 9.5;
    doc.setPageSetup(setup);
}

void expectSameDocument(const EwdDocument &a, const EwdDocument &b)
{
    expectSameText(*a.body(), *b.body(), "body");
    expectSameText(*a.header(), *b.header(), "header");
    expectSameText(*a.footer(), *b.footer(), "footer");
    EXPECT_EQ(a.pageSetup(), b.pageSetup());
    EXPECT_EQ(a.watermark(), b.watermark());
    EXPECT_EQ(a.strokes(), b.strokes());
    EXPECT_EQ(a.tableNames(), b.tableNames());
    ASSERT_EQ(a.bookmarkNames(), b.bookmarkNames());
    for (const QString &name : a.bookmarkNames())
        EXPECT_EQ(a.bookmarkRange(name), b.bookmarkRange(name)) << name.toStdString();
    ASSERT_EQ(a.pictureNames(), b.pictureNames());
    for (const QString &name : a.pictureNames())
        EXPECT_EQ(a.pictureData(name), b.pictureData(name));
}

} // namespace

TEST(EwdFormat, EveryFeatureSurvivesSaveAndOpen)
{
    corvalen::test::TestRunDir run;
    EwdDocument original;
    buildEveryFeature(original);
    ASSERT_EQ(original.tableNames(), QStringList{QStringLiteral("病人信息")});
    const QString path = run.file(QStringLiteral("病历库/张三1001入院记录.ewd"));
    const SaveResult saved = saveEwdFile(path, original);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_FALSE(original.isModified());

    EwdDocument reopened;
    reopened.setModified(true);
    const LoadResult loaded = loadEwdFile(path, reopened);
    ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
    expectSameDocument(original, reopened);
    EXPECT_FALSE(reopened.isModified());
    EXPECT_FALSE(reopened.body()->isUndoAvailable());

    // The reopened document resolves its picture and finds its named cell and bookmarks.
    const QString picture = reopened.pictureNames().value(0);
    EXPECT_FALSE(reopened.body()->resource(QTextDocument::ImageResource, QUrl(picture)).isNull());
    EXPECT_EQ(reopened.bookmarkText(QStringLiteral("姓名")), QStringLiteral("宋体正文"));
    EXPECT_EQ(alignmentCode(reopened.body()->findBlock(reopened.bookmarkRange(QStringLiteral("甲")).start).blockFormat()),
              AlignDistributedCode);
    const QTextTableCellFormat erased = reopened.table(QStringLiteral("病人信息"))->cellAt(1, 0).format().toTableCellFormat();
    EXPECT_EQ(erased.leftBorderStyle(), QTextFrameFormat::BorderStyle_None);
    EXPECT_TRUE(erased.hasProperty(QTextFormat::TableCellLeftBorderStyle));

    // Saving the reopened document again describes it in the same words: nothing drifts.
    auto description = [](const EwdDocument &doc) {
        for (const auto &entry : ewdArchiveEntries(ewdData(doc))) {
            if (entry.first == QLatin1String("document.json"))
                return entry.second;
        }
        return QByteArray();
    };
    EXPECT_EQ(description(original), description(reopened));
    EXPECT_FALSE(description(original).isEmpty());
}

TEST(EwdFormat, ArchiveIsOpenAndReadable)
{
    EwdDocument doc;
    buildEveryFeature(doc);
    const QByteArray data = ewdData(doc);
    ASSERT_FALSE(data.isEmpty());
    // The mimetype comes first and uncompressed, so a file sniffer can tell the type.
    EXPECT_EQ(data.mid(30, 8), QByteArray("mimetype"));
    EXPECT_EQ(data.mid(38, 26), QByteArray("application/x-corvalen-ewd"));
    EXPECT_TRUE(data.contains("content.html"));
    EXPECT_TRUE(data.contains("pictures/1.png"));
}

TEST(EwdFormat, EmptyDocumentRoundTrip)
{
    EwdDocument empty;
    EwdDocument reopened;
    ASSERT_TRUE(loadEwdData(ewdData(empty), reopened).ok);
    expectSameDocument(empty, reopened);
}

TEST(EwdFormat, LoadingKeepsTheEditableStateAndWorksWhenReadOnly)
{
    EwdDocument source;
    buildEveryFeature(source);
    EwdDocument target;
    target.setEditable(false);
    ASSERT_TRUE(loadEwdData(ewdData(source), target).ok);
    EXPECT_FALSE(target.isEditable());
    expectSameDocument(source, target);
}

namespace {

QByteArray zipWith(const QList<QPair<QString, QByteArray>> &entries);

struct BadFile {
    const char *name;
    std::function<QByteArray(const QByteArray &good)> bytes; // null: the file does not exist
    QString error;
};

} // namespace

namespace {

QByteArray zipWith(const QList<QPair<QString, QByteArray>> &entries)
{
    return makeEwdArchive(entries);
}

// The entries of a good file, with one replaced.
QByteArray goodWith(const QString &name, const QByteArray &replacement)
{
    EwdDocument doc;
    buildEveryFeature(doc);
    EwdEntries entries = ewdArchiveEntries(ewdData(doc));
    for (auto &entry : entries) {
        if (entry.first == name)
            entry.second = replacement;
    }
    return zipWith(entries);
}

} // namespace

namespace {

// A body structure whose formats are 0 the root frame, 1 a block, 2 a character, 3 a table and 4 a
// picture named `picture`; `items` is the root frame's content.
QByteArray bodyWith(const QByteArray &items, const QByteArray &picture = "pictures/1.png")
{
    return R"({"chars":2,"formats":[{"t":5,"p":{}},{"t":1,"p":{}},{"t":2,"p":{}},{"t":5,"p":{"12032":["i",2]}},)"
           R"({"t":2,"p":{"12032":["i",1],"20480":["s",")" + picture + R"("]}}],"items":)" + items + R"(,"root":0})";
}

const QByteArray block = R"({"b":1,"c":2})";

// A 2 x 2 table between two paragraphs, its one cell entry placed and spanned as given.
QByteArray tableWithCell(const QByteArray &placeAndSpan)
{
    return bodyWith("[" + block + R"(,{"table":3,"rows":2,"cols":2,"cells":[{)" + placeAndSpan + R"(,"f":2,"items":[)"
                    + block + "]}]}," + block + "]");
}

// Tables nested `depth` deep, each in the one cell of the one around it.
QByteArray nestedTables(int depth)
{
    QByteArray items = "[" + block + "]";
    for (int i = 0; i < depth; ++i)
        items = "[" + block + R"(,{"table":3,"rows":1,"cols":1,"cells":[{"r":0,"c":0,"f":2,"items":)" + items + "}]}," + block + "]";
    return bodyWith(items);
}

QByteArray paragraphs(int count, const QByteArray &text = {})
{
    const QByteArray one = text.isEmpty() ? block : R"({"b":1,"c":2,"r":[")" + text + R"(",2]})";
    QByteArray items = "[" + one;
    for (int i = 1; i < count; ++i)
        items += "," + one;
    return bodyWith(items + "]");
}

QByteArray htmlOnly(const QByteArray &html)
{
    return makeEwdArchive({{QStringLiteral("mimetype"), "application/x-corvalen-ewd"},
                           {QStringLiteral("document.json"), R"({"version":1})"},
                           {QStringLiteral("content.html"), html}});
}

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(EwdFormat, BadFilesAreRefusedAndLeaveTheDocumentEmpty)
{
    const BadFile cases[] = {
        {"missing", nullptr, ewdtext::missing},
        {"empty", [](const QByteArray &) { return QByteArray(); }, ewdtext::damaged},
        {"garbage", [](const QByteArray &) { return QByteArray("这不是一个病历文件 not a zip at all"); }, ewdtext::damaged},
        {"truncated", [](const QByteArray &good) { return good.left(good.size() / 2); }, ewdtext::damaged},
        {"truncated end", [](const QByteArray &good) { return good.left(good.size() - 10); }, ewdtext::damaged},
        {"flipped byte",
         [](const QByteArray &good) {
             QByteArray bad = good;
             const qsizetype at = bad.indexOf("body.json") + 200;
             bad[at] = char(bad[at] ^ 0x5a);
             return bad;
         },
         ewdtext::damaged},
        {"wrong mimetype",
         [](const QByteArray &) { return zipWith({{QStringLiteral("mimetype"), "application/zip"}}); }, ewdtext::foreign},
        {"no mimetype", [](const QByteArray &) { return zipWith({{QStringLiteral("a.txt"), "x"}}); }, ewdtext::foreign},
        {"newer version",
         [](const QByteArray &) {
             return goodWith(QStringLiteral("document.json"), R"({"version": 99})");
         },
         ewdtext::tooNew},
        {"description not json",
         [](const QByteArray &) { return goodWith(QStringLiteral("document.json"), "{oops"); }, ewdtext::damaged},
        {"body structure wrong",
         [](const QByteArray &) {
             return goodWith(QStringLiteral("body.json"), R"({"formats":[],"items":[{"b":7}],"chars":1})");
         },
         ewdtext::damaged},
        {"bookmark out of range",
         [](const QByteArray &) {
             return goodWith(QStringLiteral("document.json"),
                             R"({"version":1,"bookmarks":[{"name":"a","start":5,"end":900000}]})");
         },
         ewdtext::damaged},
        {"picture missing",
         [](const QByteArray &) {
             return goodWith(QStringLiteral("document.json"), R"({"version":1,"pictures":["pictures/none.png"]})");
         },
         ewdtext::damaged},
        // Places and spans near the integer limit once overflowed the grid check and wrote past it.
        {"cell row at the integer limit",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), tableWithCell(R"("r":2147483647,"c":0)")); },
         ewdtext::damaged},
        {"cell column at the integer limit",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), tableWithCell(R"("r":0,"c":2147483647)")); },
         ewdtext::damaged},
        {"row span past the integer limit",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), tableWithCell(R"("r":1,"c":0,"rs":2147483647)")); },
         ewdtext::damaged},
        {"column span past the integer limit",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), tableWithCell(R"("r":0,"c":1,"cs":2147483647)")); },
         ewdtext::damaged},
        {"negative span",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), tableWithCell(R"("r":1,"c":1,"rs":-2147483648)")); },
         ewdtext::damaged},
        // Crafted files a few hundred bytes long that once froze the program or ate its memory.
        {"tables nested eleven deep",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), nestedTables(11)); },
         ewdOpenRefusedText(EwdLimit::Nesting)},
        {"one paragraph of 400 000 letters without a break",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), paragraphs(1, QByteArray(400000, 'a'))); },
         ewdOpenRefusedText(EwdLimit::Layout)},
        {"700 000 paragraphs",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), paragraphs(700000)); },
         ewdOpenRefusedText(EwdLimit::Pages)},
        {"tables of 102 400 cells",
         [](const QByteArray &) {
             return goodWith(QStringLiteral("body.json"),
                             bodyWith("[" + block + R"(,{"table":3,"rows":400,"cols":256,"cells":[]},)" + block + "]"));
         },
         ewdOpenRefusedText(EwdLimit::TableCells)},
        {"a table of 5001 rows",
         [](const QByteArray &) {
             return goodWith(QStringLiteral("body.json"),
                             bodyWith("[" + block + R"(,{"table":3,"rows":5001,"cols":1,"cells":[]},)" + block + "]"));
         },
         ewdOpenRefusedText(EwdLimit::TableSize)},
        {"body structure beyond its size",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), QByteArray(65 * 1024 * 1024, ' ')); },
         ewdtext::tooLarge},
        // Qt's JSON parser keeps about 25 bytes a value: 16 MB of "0," would take 200 MB.
        {"body structure of more values than a record holds",
         [](const QByteArray &) { return goodWith(QStringLiteral("body.json"), "[" + QByteArray("0,").repeated(8000000) + "0]"); },
         ewdtext::tooLarge},
        {"a format of 200 000 properties",
         [](const QByteArray &) {
             QByteArray properties;
             for (int i = 0; i < 200000; ++i)
                 properties += "\"" + QByteArray::number(0x100000 + 16 + i) + R"(":["i",1],)";
             return goodWith(QStringLiteral("body.json"),
                             R"({"chars":1,"formats":[{"t":5,"p":{}},{"t":1,"p":{)" + properties.chopped(1)
                                 + R"(}},{"t":2,"p":{}}],"items":[{"b":1,"c":2}],"root":0})");
         },
         ewdtext::damaged},
        {"pictures beyond the pixels a record may hold",
         [](const QByteArray &) {
             return zipWith({{QStringLiteral("mimetype"), "application/x-corvalen-ewd"},
                             {QStringLiteral("document.json"), R"({"version":1,"pictures":["pictures/a.png","pictures/b.png"]})"},
                             {QStringLiteral("body.json"), paragraphs(1)},
                             {QStringLiteral("pictures/a.png"), pngOf(4000, 4000)},
                             {QStringLiteral("pictures/b.png"), pngOf(4000, 4001)}});
         },
         ewdtext::damaged},
        {"picture listed twice",
         [](const QByteArray &) {
             return zipWith({{QStringLiteral("mimetype"), "application/x-corvalen-ewd"},
                             {QStringLiteral("document.json"), R"({"version":1,"pictures":["pictures/a.png","pictures/a.png"]})"},
                             {QStringLiteral("body.json"), paragraphs(1)},
                             {QStringLiteral("pictures/a.png"), pngOf(8, 8)}});
         },
         ewdtext::damaged},
        {"html of 3000 nested tables",
         [](const QByteArray &) { return htmlOnly(QByteArray("<table><tr><td>").repeated(3000)); }, ewdtext::damaged},
        {"html of 25 nested tables",
         [](const QByteArray &) { return htmlOnly(QByteArray("<table><tr><td>").repeated(25)); }, ewdtext::damaged},
        {"html cells with a huge column span",
         [](const QByteArray &) { return htmlOnly(QByteArray("<p>x<td colspan=\"99999\">").repeated(20)); },
         ewdtext::damaged},
        {"html rows with a huge row span",
         [](const QByteArray &) { return htmlOnly("<table><tr><td rowspan=\"2147483647\">x</td></tr></table>"); },
         ewdtext::damaged},
        {"html of a million paragraphs",
         [](const QByteArray &) { return htmlOnly(QByteArray("<p>").repeated(1000000)); }, ewdtext::damaged},
        {"html of 4 000 unclosed lists",
         [](const QByteArray &) { return htmlOnly(QByteArray("<ol>").repeated(4000)); }, ewdtext::damaged},
        {"html of items nested in bold text",
         [](const QByteArray &) { return htmlOnly(QByteArray("<li><b>").repeated(40)); }, ewdtext::damaged},
        {"html of 1 500 runs of 60 nested divisions",
         [](const QByteArray &) {
             return htmlOnly(QByteArray(QByteArray("<div>").repeated(60) + "x" + QByteArray("</div>").repeated(60)).repeated(1500));
         },
         ewdtext::damaged},
    };
    EwdDocument good;
    buildEveryFeature(good);
    const QByteArray goodBytes = ewdData(good);
    for (const BadFile &bad : cases) {
        SCOPED_TRACE(bad.name);
        corvalen::test::TestRunDir run;
        const QString path = run.file(QStringLiteral("病历库/坏.ewd"));
        if (bad.bytes) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bad.bytes(goodBytes));
        }
        EwdDocument doc;
        buildEveryFeature(doc);
        const LoadResult result = loadEwdFile(path, doc);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, bad.error);
        EXPECT_TRUE(doc.body()->isEmpty());
        EXPECT_TRUE(doc.header()->isEmpty());
        EXPECT_TRUE(doc.bookmarkNames().isEmpty());
        EXPECT_TRUE(doc.pictureNames().isEmpty());
        EXPECT_TRUE(doc.strokes().isEmpty());
        EXPECT_TRUE(doc.watermark().text.isEmpty());
        EXPECT_FALSE(doc.isModified());
    }
}

// A file written without the page layout (margin 4, as the set-up writes the format templates)
// opens in the page view with the layout's margin already in place, so its text is laid out once
// and not again when the renderer restores its set-up; a document without the page layout keeps
// the file's margin.
TEST(EwdFormat, FileWithAnotherMarginIsLaidOutOnceInThePageView)
{
    EwdDocument written;
    written.body()->setPlainText(QStringLiteral("主诉：咳嗽三天。"));
    written.body()->setDocumentMargin(4);
    const QByteArray data = ewdData(written);
    ASSERT_FALSE(data.isEmpty());

    EwdDocument paged;
    PageRenderer renderer(paged);
    int layouts = 0;
    QObject::connect(paged.body()->documentLayout(), &QAbstractTextDocumentLayout::update,
                     [&](const QRectF &) { ++layouts; });
    ASSERT_TRUE(loadEwdData(data, paged).ok);
    EXPECT_EQ(paged.body()->documentMargin(), 0);
    const int afterReading = layouts;
    renderer.prepare();
    EXPECT_EQ(layouts, afterReading);

    EwdDocument plain;
    ASSERT_TRUE(loadEwdData(data, plain).ok);
    EXPECT_EQ(plain.body()->documentMargin(), 4);
}

TEST(EwdFormat, FileWithOnlyHtmlOpens)
{
    const QByteArray data = zipWith({{QStringLiteral("mimetype"), "application/x-corvalen-ewd"},
                                     {QStringLiteral("document.json"), R"({"version":1})"},
                                     {QStringLiteral("content.html"), "<p>手写的<b>病历</b></p>"}});
    EwdDocument doc;
    ASSERT_TRUE(loadEwdData(data, doc).ok);
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("手写的病历"));
}

// Qt's own HTML of a long record with tables in tables, and HTML as other programs write it (elements
// left open where HTML allows it), stays within what the reader takes.
TEST(EwdFormat, HtmlOfALongRecordAndLooseHtmlOpen)
{
    QTextDocument source;
    QTextCursor c(&source);
    c.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertTable(1, 2);
    QTextCursor inner(source.rootFrame()->childFrames().first()->childFrames().first());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int i = 0; i < 20000; ++i) {
        inner.insertText(QStringLiteral("第%1行 ").arg(i), bold);
        inner.insertText(QStringLiteral("正文"));
        inner.insertBlock();
    }
    const QByteArray loose = "<p>一<p><b>二<p>三<ul><li>甲<li><i>乙</i><li>丙</ul><dl><dt>词<dd>释<dt>词<dd>释</dl>"
                             "<table><tr><td>格<td>格<tr><td>格</table><br><hr><font color=red><span/><br/>完</font></b>";
    const QByteArray page = "<html><head><title>病历</title><body>" + loose.repeated(2000);
    for (const QByteArray &html : {source.toHtml().toUtf8(), page}) {
        EwdDocument doc;
        ASSERT_TRUE(loadEwdData(htmlOnly(html), doc).ok);
        EXPECT_GT(doc.body()->blockCount(), 10000);
    }
}

TEST(EwdFormat, ZipBombIsRefused)
{
    // An entry whose uncompressed size is far beyond the limit compresses to almost nothing.
    QByteArray big(EwdMaxEntrySize + 1, ' ');
    const QByteArray data = zipWith({{QStringLiteral("mimetype"), "application/x-corvalen-ewd"},
                                     {QStringLiteral("document.json"), R"({"version":1})"},
                                     {QStringLiteral("body.json"), big}});
    big.clear();
    ASSERT_LT(data.size(), 1024 * 1024);
    EwdDocument doc;
    const LoadResult result = loadEwdData(data, doc);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, ewdtext::tooLarge);
}

namespace {
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};
} // namespace

TEST(EwdFormat, FailedSaveLeavesTheOldFile)
{
    corvalen::test::TestRunDir run;
    const QString path = run.file(QStringLiteral("病历库/旧.ewd"));
    EwdDocument small;
    small.body()->setPlainText(QStringLiteral("旧内容"));
    ASSERT_TRUE(saveEwdFile(path, small).ok);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();

    EwdDocument large;
    buildEveryFeature(large);
    large.setModified(true);
    {
        // The disk "fills up" while the new file is written.
        FileSizeLimit limit(rlim_t(oldBytes.size() + 64));
        const SaveResult result = saveEwdFile(path, large);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, ewdtext::saveFailed);
    }
    EXPECT_TRUE(large.isModified());
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), oldBytes);
    EXPECT_EQ(QDir(run.file(QStringLiteral("病历库"))).entryList(QDir::Files), QStringList{QStringLiteral("旧.ewd")});

    // A folder that does not exist: refused, nothing made.
    const SaveResult nowhere = saveEwdFile(run.file(QStringLiteral("没有/x.ewd")), large);
    EXPECT_FALSE(nowhere.ok);
    EXPECT_FALSE(QFileInfo::exists(run.file(QStringLiteral("没有"))));
}

namespace {
#include "../../fuzz/fuzzinput.inc"
}

// Inputs the fuzzers once broke the reader with: "ewd-…" turned into files as the raw-byte fuzzer
// does, "….ewd" whole files of the structure-aware one. Each is opened as a scratch read opens a
// file (no layout, and none made) and as the page view opens it, with its layout attached, and
// every page laid out and drawn.
TEST(EwdFormat, FuzzCorpusReplays)
{
    const QDir corpus(QStringLiteral(CORVALEN_SOURCE_DIR "/tests/docengine/corpus"));
    const QStringList files = corpus.entryList({QStringLiteral("ewd-*"), QStringLiteral("*.ewd")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        ASSERT_FALSE(input.isEmpty());
        const QByteArray data = name.endsWith(QLatin1String(".ewd"))
            ? input
            : fuzzInputFile(static_cast<unsigned char>(input.at(0)), input.mid(1));
        EwdDocument scratch;
        const LoadResult read = loadEwdData(data, scratch);
        EXPECT_EQ(scratch.body()->lastBlock().layout()->lineCount(), 0);
        EwdDocument doc;
        PageRenderer renderer(doc);
        const LoadResult result = loadEwdData(data, doc);
        renderer.prepare();
        EXPECT_EQ(read.error, result.error);
        ASSERT_GE(renderer.pageCount(), 1);
        EXPECT_LE(renderer.pageCount(), 15000);
        QImage page(60, 85, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&page);
        painter.scale(0.1, 0.1);
        for (int i = 0; i < renderer.pageCount(); ++i)
            renderer.renderPage(painter, i);
        painter.end();
        if (!result.ok) {
            EXPECT_FALSE(result.error.isEmpty());
            EXPECT_TRUE(doc.body()->isEmpty());
            continue;
        }
        // What was read writes and reads back to the same document.
        EwdDocument again;
        ASSERT_TRUE(loadEwdData(ewdData(doc), again).ok);
        expectSameDocument(doc, again);
    }
}

namespace {

// The writer refuses the document, says which limit, and leaves no file behind.
void expectSaveRefused(EwdDocument &doc, const QString &path, EwdLimit limit)
{
    const SaveResult saved = saveEwdFile(path, doc);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, ewdSaveRefusedText(limit));
    EXPECT_TRUE(saved.error.startsWith(QStringLiteral("文件保存失败，原文件没有改动："))) << saved.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace

// Regression: a text read from HTML nested tables deeper than the reader accepts, so its saved file
// would not open again. Such text is now refused on reading and never written.
TEST(EwdFormat, NestingBeyondTheReadersLimitIsNeitherReadNorWritten)
{
    QString html;
    for (int i = 0; i < 11; ++i)
        html += QStringLiteral("<table><tr><td>");
    html += QStringLiteral("深");
    for (int i = 0; i < 11; ++i)
        html += QStringLiteral("</td></tr></table>");
    EwdDocument doc;
    const LoadResult read = loadEwdData(makeEwdArchive({{QStringLiteral("mimetype"), "application/x-corvalen-ewd"},
                                                         {QStringLiteral("document.json"), R"({"version":1})"},
                                                         {QStringLiteral("content.html"), html.toUtf8()}}),
                                          doc);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, ewdtext::damaged);

    doc.body()->setHtml(html);
    EXPECT_FALSE(withinEwdLimits(doc.body()));
    corvalen::test::TestRunDir run;
    expectSaveRefused(doc, run.file(QStringLiteral("深.ewd")), EwdLimit::Nesting);

    // Ten levels are fine both ways.
    QString moderate;
    for (int i = 0; i < 10; ++i)
        moderate += QStringLiteral("<table><tr><td>");
    EwdDocument nested;
    nested.body()->setHtml(moderate + QStringLiteral("浅"));
    EwdDocument reopened;
    ASSERT_TRUE(loadEwdData(ewdData(nested), reopened).ok);
    expectSameDocument(nested, reopened);
}

// A picture is only ever one of the archive's own: a name that reaches out of it (absolute, climbing
// with "..", a URL) refuses the file, and a text that names one anyway shows nothing of this machine.
TEST(EwdFormat, PictureNamedOutsideTheArchiveIsNeverRead)
{
    corvalen::test::TestRunDir run;
    const QString outside = run.file(QStringLiteral("外面.png"));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(300, 10));
    }
    const QString names[] = {outside, QStringLiteral("pictures/../../外面.png"), QStringLiteral("../外面.png"),
                             QUrl::fromLocalFile(outside).toString()};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray picture = name.toUtf8();
        const QByteArray inText = bodyWith(R"([{"b":1,"c":2,"r":["￼",4]}])", picture);
        const QByteArray files[] = {
            goodWith(QStringLiteral("body.json"), inText),
            goodWith(QStringLiteral("document.json"), R"({"version":1,"pictures":[")" + picture + R"("]})"),
            htmlOnly(R"(<p><img src=")" + picture + R"("></p>)"),
        };
        for (const QByteArray &file : files) {
            EwdDocument doc;
            const LoadResult result = loadEwdData(file, doc);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, ewdtext::damaged);
            EXPECT_TRUE(doc.pictureNames().isEmpty());
        }
    }

    // Text that names a file of the machine (pasted HTML), or a picture of the archive that the
    // record does not carry while the working folder holds one of that name, shows the 16-pixel mark
    // of a missing picture, never the file; it is saved as a picture without a name, which opens again.
    {
        ASSERT_TRUE(QDir(run.path()).mkpath(QStringLiteral("pictures")));
        QFile file(run.file(QStringLiteral("pictures/9.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(300, 10));
    }
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(run.path()));
    EwdDocument doc;
    QTextCursor c(doc.body());
    c.insertText(QStringLiteral("粘贴的"));
    insertPicture(c, outside);
    doc.body()->setHtml(doc.body()->toHtml() + QStringLiteral("<img src=\"%1\">").arg(outside));
    for (const QString &name : {outside, QUrl::fromLocalFile(outside).toString(), QStringLiteral("pictures/9.png")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(doc.body()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size(), QSize(16, 16));
        QTextDocument shown;
        ArchiveTextDocument archived;
        for (QTextDocument *text : {static_cast<QTextDocument *>(&shown), static_cast<QTextDocument *>(&archived)}) {
            text->setDocumentMargin(0);
            QTextCursor(text).insertHtml(QStringLiteral("<img src=\"%1\">").arg(name));
        }
        EXPECT_EQ(shown.documentLayout()->documentSize().width(), 300); // what Qt alone shows
        EXPECT_EQ(archived.documentLayout()->documentSize().width(), 16);
    }
    ASSERT_TRUE(QDir::setCurrent(workingFolder));
    EwdDocument reopened;
    ASSERT_TRUE(loadEwdData(ewdData(doc), reopened).ok);
    EXPECT_EQ(reopened.body()->toPlainText(), doc.body()->toPlainText());
    EXPECT_TRUE(reopened.pictureNames().isEmpty());
}

// A photograph is kept as the user gave it: the same JPEG bytes in the file, not a PNG many times its
// size. A picture deleted from the text is not written (it may be another patient's).
TEST(EwdFormat, PhotoKeepsItsBytesAndADeletedPictureIsNotWritten)
{
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPEG", 85));

    EwdDocument doc;
    const QString kept = doc.addPictureFile(jpeg);
    const QString deleted = doc.addPictureFile(pngOf(20, 20));
    ASSERT_EQ(kept, QStringLiteral("pictures/1.jpg"));
    ASSERT_EQ(deleted, QStringLiteral("pictures/2.png"));
    EXPECT_TRUE(doc.addPictureFile("no picture").isEmpty());
    QTextCursor c(doc.body());
    c.insertText(QStringLiteral("照片："));
    insertPicture(c, kept);
    const int before = c.position();
    insertPicture(c, deleted);
    c.setPosition(before);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_EQ(doc.pictureNames(), (QStringList{kept, deleted})) << "undo may still bring it back";
    EXPECT_EQ(doc.usedPictureNames(), QStringList{kept});

    const QByteArray file = ewdData(doc);
    QStringList names;
    for (const auto &entry : ewdArchiveEntries(file)) {
        names.append(entry.first);
        if (entry.first == kept)
            EXPECT_EQ(entry.second, jpeg);
        if (entry.first == QLatin1String("document.json"))
            EXPECT_TRUE(entry.second.contains(R"("pictures": [
        "pictures/1.jpg"
    ])")) << entry.second.toStdString();
    }
    EXPECT_TRUE(names.contains(kept));
    EXPECT_FALSE(names.contains(deleted));
    EXPECT_LE(file.size(), jpeg.size() * 11 / 10 + 4096);

    EwdDocument reopened;
    ASSERT_TRUE(loadEwdData(file, reopened).ok);
    EXPECT_EQ(reopened.pictureNames(), QStringList{kept});
    EXPECT_EQ(reopened.pictureData(kept), jpeg);
    EXPECT_EQ(reopened.picture(kept).size(), photo.size());
    // and again: the bytes do not drift
    EwdDocument third;
    ASSERT_TRUE(loadEwdData(ewdData(reopened), third).ok);
    EXPECT_EQ(third.pictureData(kept), jpeg);
}

// The writer refuses what the reader would: a text beyond the layout budget is never written.
TEST(EwdFormat, TextBeyondTheLayoutBudgetIsNotWritten)
{
    struct Case {
        const char *name;
        std::function<void(QTextDocument *)> build;
        EwdLimit limit;
    };
    const Case cases[] = {
        {"one unbreakable paragraph of 400 000 letters",
         [](QTextDocument *text) { text->setPlainText(QString(400000, QLatin1Char('a'))); }, EwdLimit::Layout},
        {"700 000 paragraphs", [](QTextDocument *text) { text->setPlainText(QString(699999, QLatin1Char('\n'))); },
         EwdLimit::Pages},
        {"tables of 100 200 cells",
         [](QTextDocument *text) {
             QTextCursor c(text);
             c.insertTable(400, 250);
             c.movePosition(QTextCursor::End);
             c.insertTable(1, 200);
         },
         EwdLimit::TableCells},
        {"header and footer together beyond it",
         [](QTextDocument *text) { text->setPlainText(QString(420000, QLatin1Char('\n'))); }, EwdLimit::Pages},
    };
    corvalen::test::TestRunDir run;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EwdDocument doc;
        if (QByteArrayView(c.name).startsWith("header")) {
            c.build(doc.header());
            c.build(doc.footer());
            EXPECT_TRUE(withinEwdLimits(doc.header()));
        } else {
            c.build(doc.body());
        }
        EXPECT_EQ(ewdLimitBroken(doc), c.limit);
        expectSaveRefused(doc, run.file(QStringLiteral("大.ewd")), c.limit);
    }
}

// Qt's paginated layout repeats a table's header rows on every page and read past the last row when
// a file claimed more header rows than the table has; the claim is dropped, the table opens.
TEST(EwdFormat, HeaderRowsBeyondTheTableAreDropped)
{
    EwdDocument source;
    QTextTableFormat format = standardTableFormat(1);
    format.setHeaderRowCount(1);
    QTextCursor(source.body()).insertTable(2, 1, format);
    EwdEntries entries = ewdArchiveEntries(ewdData(source));
    bool claimed = false;
    for (auto &entry : entries) {
        if (entry.first == QLatin1String("body.json")) {
            claimed = entry.second.contains(R"("16644":["i",1])");
            entry.second.replace(R"("16644":["i",1])", R"("16644":["i",65])");
        }
    }
    ASSERT_TRUE(claimed);

    EwdDocument doc;
    PageRenderer renderer(doc);
    const LoadResult result = loadEwdData(makeEwdArchive(entries), doc);
    renderer.prepare();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_EQ(doc.tables().size(), 1);
    EXPECT_EQ(doc.tables().first()->format().headerRowCount(), 0);
    EXPECT_EQ(renderer.pageCount(), 1);
}

// One record shown as two: a second entry of the same name would be read by other ZIP tools in
// place of the one this program reads. Every such archive is refused.
TEST(EwdFormat, ArchiveWithARepeatedEntryNameIsRefused)
{
    EwdDocument good;
    buildEveryFeature(good);
    const EwdEntries entries = ewdArchiveEntries(ewdData(good));
    ASSERT_FALSE(good.usedPictureNames().isEmpty());
    EwdDocument other;
    other.body()->setPlainText(QStringLiteral("另一份病历"));
    const EwdEntries otherEntries = ewdArchiveEntries(ewdData(other));
    for (const QString &name : {QStringLiteral("mimetype"), QStringLiteral("document.json"), QStringLiteral("body.json"),
                                QStringLiteral("content.html"), good.usedPictureNames().first()}) {
        SCOPED_TRACE(name.toStdString());
        EwdEntries twice = entries;
        QByteArray second = "x";
        for (const auto &entry : otherEntries) {
            if (entry.first == name)
                second = entry.second;
        }
        twice.append({name, second});
        const QByteArray data = makeEwdArchive(twice);
        ASSERT_FALSE(data.isEmpty());
        EwdDocument doc;
        const LoadResult result = loadEwdData(data, doc);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, ewdtext::damaged);
        EXPECT_TRUE(doc.body()->isEmpty());
    }
    // The same entries once each open.
    EwdDocument once;
    ASSERT_TRUE(loadEwdData(makeEwdArchive(entries), once).ok);
}

namespace {

// A file of ordinary size whose formats carry a value that makes layout do absurd work: built
// through Qt with the marker value 7.25 where the family puts its value, then the value written in.
struct LayoutFamily {
    const char *name;
    std::function<void(EwdDocument &)> build;
    std::function<QByteArray(QByteArray body)> patch;
    QString error; // empty: the file opens
};

const QString shortLine = QStringLiteral("患者今日精神好，饮食睡眠可，二便调，查体：生命体征平稳。");

std::function<QByteArray(QByteArray)> marker(const QByteArray &value)
{
    return [value](QByteArray body) { return body.replace(R"(["d",7.25])", QByteArray(R"(["d",)" + value + "]")); };
}

void paragraphsOf(EwdDocument &doc, int count, const QTextBlockFormat &block, const QTextCharFormat &character,
                  const QString &text)
{
    QTextCursor c(doc.body());
    c.setBlockFormat(block);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            c.insertBlock(block, character);
        c.insertText(text, character);
    }
}

void tablesOf(EwdDocument &doc, int count, int rows, int columns)
{
    QTextTableFormat format = standardTableFormat(columns);
    format.setCellPadding(7.25);
    QTextCursor c(doc.body());
    for (int i = 0; i < count; ++i) {
        c.movePosition(QTextCursor::End);
        QTextTable *table = c.insertTable(rows, columns, format);
        table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("格"));
    }
}

const LayoutFamily layoutFamilies[] = {
    {"a 1000 x 10 table with cell padding 100000", [](EwdDocument &doc) { tablesOf(doc, 1, 1000, 10); },
     marker("100000"), ewdOpenRefusedText(EwdLimit::Pages)},
    {"3000 one-cell tables with cell padding 100000", [](EwdDocument &doc) { tablesOf(doc, 3000, 1, 1); },
     marker("100000"), ewdOpenRefusedText(EwdLimit::Pages)},
    {"2000 paragraphs with a fixed line height of 100000",
     [](EwdDocument &doc) {
         QTextBlockFormat block;
         block.setLineHeight(7.25, QTextBlockFormat::FixedHeight);
         paragraphsOf(doc, 2000, block, QTextCharFormat(), QStringLiteral("行"));
     },
     marker("100000"), ewdOpenRefusedText(EwdLimit::Pages)},
    {"40000 short paragraphs at 1638 points",
     [](EwdDocument &doc) {
         QTextCharFormat huge;
         huge.setFontPointSize(7.25);
         paragraphsOf(doc, 40000, QTextBlockFormat(), huge, shortLine);
     },
     marker("1638"), ewdOpenRefusedText(EwdLimit::Pages)},
    {"10000 empty paragraphs with top margins of 100000",
     [](EwdDocument &doc) {
         QTextBlockFormat block;
         block.setTopMargin(7.25);
         paragraphsOf(doc, 10000, block, QTextCharFormat(), QString());
     },
     marker("100000"), ewdOpenRefusedText(EwdLimit::Pages)},
    {"500 frames 100000 points tall",
     [](EwdDocument &doc) {
         QTextFrameFormat frame;
         frame.setHeight(7.25);
         QTextCursor c(doc.body());
         for (int i = 0; i < 500; ++i) {
             c.movePosition(QTextCursor::End);
             c.insertFrame(frame)->firstCursorPosition().insertText(QStringLiteral("框"));
         }
     },
     [](QByteArray body) { return body.replace(R"(["len",[1,7.25]])", R"(["len",[1,100000]])"); },
     ewdOpenRefusedText(EwdLimit::Pages)},
    {"a format of 200000 properties",
     [](EwdDocument &doc) {
         QTextCharFormat marked;
         marked.setFontPointSize(7.25);
         paragraphsOf(doc, 10, QTextBlockFormat(), marked, shortLine);
     },
     [](QByteArray body) {
         QByteArray properties;
         for (int i = 0; i < 200000; ++i)
             properties += "\"" + QByteArray::number(0x100000 + 16 + i) + R"(":["i",1],)";
         return body.replace(R"("8193":["d",7.25])", QByteArray(properties + R"("8193":["d",12])"));
     },
     ewdtext::damaged},
    // Absurd but bounded: these open, and lay out as no more pages than the budget allows.
    {"2000 paragraphs indented by 100000",
     [](EwdDocument &doc) {
         QTextBlockFormat block;
         block.setLeftMargin(7.25);
         paragraphsOf(doc, 2000, block, QTextCharFormat(), shortLine);
     },
     marker("100000"), QString()},
    {"200 paragraphs of letters spaced by 100000",
     [](EwdDocument &doc) {
         QTextCharFormat spaced;
         spaced.setFontLetterSpacingType(QFont::AbsoluteSpacing);
         spaced.setFontLetterSpacing(7.25);
         paragraphsOf(doc, 200, QTextBlockFormat(), spaced, QStringLiteral("字距"));
     },
     marker("100000"), QString()},
    {"40 paragraphs with top margins of 100000",
     [](EwdDocument &doc) {
         QTextBlockFormat block;
         block.setTopMargin(7.25);
         paragraphsOf(doc, 40, block, QTextCharFormat(), shortLine);
     },
     marker("100000"), QString()},
};

QByteArray familyFile(const LayoutFamily &family)
{
    EwdDocument source;
    family.build(source);
    EwdEntries entries = ewdArchiveEntries(ewdData(source));
    bool patched = false;
    for (auto &entry : entries) {
        if (entry.first == QLatin1String("body.json")) {
            const QByteArray before = entry.second;
            entry.second = family.patch(entry.second);
            patched = entry.second != before;
        }
    }
    EXPECT_TRUE(patched) << "the family's marker is in the file";
    return makeEwdArchive(entries);
}

class LayoutFamilyTest : public ::testing::TestWithParam<LayoutFamily> {};

} // namespace

// Files of a few kilobytes whose margins, padding, line heights, font sizes or property counts once
// froze the program for minutes, through the scratch read of 打开, 调用模板 and record creation (no
// page layout) and in the page view: each is refused or lays out within the page budget, and what
// opens shows all it holds.
TEST_P(LayoutFamilyTest, IsBoundedWithAndWithoutThePageLayout)
{
    const LayoutFamily &family = GetParam();
    const QByteArray data = familyFile(family);
    ASSERT_FALSE(data.isEmpty());
    ASSERT_LT(data.size(), 2 * 1024 * 1024);

    EwdDocument scratch;
    const LoadResult read = loadEwdData(data, scratch);
    EXPECT_EQ(read.error, family.error);
    EXPECT_EQ(read.ok, family.error.isEmpty());
    // A document read apart from the page view is never laid out: Qt's plain layout has no page
    // width to stop it.
    EXPECT_EQ(scratch.body()->firstBlock().layout()->lineCount(), 0);
    EXPECT_EQ(scratch.body()->lastBlock().layout()->lineCount(), 0);

    EwdDocument paged;
    PageRenderer renderer(paged);
    const LoadResult shown = loadEwdData(data, paged);
    renderer.prepare();
    EXPECT_EQ(shown.error, family.error);
    EXPECT_LE(renderer.pageCount(), 15000);
    if (!shown.ok) {
        EXPECT_TRUE(paged.body()->isEmpty());
        EXPECT_EQ(renderer.pageCount(), 1);
        return;
    }
    EXPECT_EQ(paged.body()->toPlainText(), scratch.body()->toPlainText());
    const QRectF last = paged.body()->documentLayout()->blockBoundingRect(paged.body()->lastBlock());
    EXPECT_GT(last.bottom(), 0) << "the text is laid out, not lost to an overflow";
    EXPECT_LE(last.bottom(), renderer.pageCount() * renderer.geometry().body.height() + 1);
    QImage page(60, 85, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&page);
    painter.scale(0.1, 0.1);
    renderer.renderPage(painter, renderer.pageCount() - 1);
}

INSTANTIATE_TEST_SUITE_P(Families, LayoutFamilyTest, ::testing::ValuesIn(layoutFamilies), [](const auto &info) {
    std::string name;
    for (char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

namespace {

// Pages of a long stay's progress notes as the templates write them: each note a bold dated
// heading and paragraphs in 仿宋 at 12 points with a first-line indent and 1.5 line spacing; every
// tenth note a table of results (lined cells, a merged row), every fiftieth a photo.
void buildNotePages(EwdDocument &doc, int runsOfFifty)
{
    EwdDocument notes;
    const QString picture = notes.addPicture(smallPicture(Qt::darkGreen));
    QTextCursor c(notes.body());
    QTextCharFormat heading = face(QStringLiteral("仿宋"), 12);
    heading.setFontWeight(QFont::Bold);
    const QTextCharFormat text = face(QStringLiteral("仿宋"), 12);
    QTextBlockFormat body;
    body.setTextIndent(24);
    body.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    for (int note = 0; note < 50; ++note) {
        if (note > 0)
            c.insertBlock(QTextBlockFormat(), heading);
        c.insertText(QStringLiteral("2024年8月%1日9时　查房记录").arg(note % 28 + 1), heading);
        for (int i = 0; i < 4; ++i) {
            c.insertBlock(body, text);
            c.insertText(shortLine.repeated(3), text);
        }
        if (note % 10 == 0) {
            QTextTable *table = c.insertTable(3, 4, standardTableFormat(4));
            table->mergeCells(2, 1, 1, 3);
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 4; ++column)
                    table->cellAt(row, column).firstCursorPosition().insertText(QStringLiteral("白细胞"), face(QStringLiteral("宋体"), 10.5));
            }
            c.movePosition(QTextCursor::End);
        }
        if (note == 25) {
            c.insertBlock(body, text);
            insertPicture(c, picture, QSizeF(160, 120));
        }
        c.insertBlock(body, text);
        c.insertText(QStringLiteral("医师签名：杨文斌"), text);
    }
    const QTextDocumentFragment fragment(notes.body());
    doc.addPictureData(picture, notes.pictureData(picture));
    QTextCursor into(doc.body());
    into.beginEditBlock();
    for (int i = 0; i < runsOfFifty; ++i) {
        into.movePosition(QTextCursor::End);
        if (i > 0)
            into.insertBlock();
        into.insertFragment(fragment);
    }
    into.endEditBlock();
}

int pagesOf(const QByteArray &data)
{
    EwdDocument doc;
    PageRenderer renderer(doc);
    EXPECT_TRUE(loadEwdData(data, doc).ok);
    renderer.prepare();
    return renderer.pageCount();
}

} // namespace

// A patient in hospital for months: 5 000 pages of notes open, take typing at both ends and save.
TEST(EwdFormat, RecordOfFiveThousandPagesOpensTakesTypingAndSaves)
{
    EwdDocument sample;
    buildNotePages(sample, 4);
    const double pagesPerRun = pagesOf(ewdData(sample)) / 4.0;
    ASSERT_GT(pagesPerRun, 5);

    EwdDocument record;
    buildNotePages(record, int(std::ceil(5050 / pagesPerRun)));
    EXPECT_EQ(ewdLimitBroken(record), EwdLimit::None);
    corvalen::test::TestRunDir run;
    const QString path = run.file(QStringLiteral("病历库/张三1001病程记录.ewd"));
    const SaveResult saved = saveEwdFile(path, record);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();

    EwdDocument shown;
    PageRenderer renderer(shown);
    const LoadResult opened = loadEwdFile(path, shown);
    ASSERT_TRUE(opened.ok) << opened.error.toStdString();
    renderer.prepare();
    EXPECT_GE(renderer.pageCount(), 5000);
    EXPECT_EQ(shown.body()->characterCount(), record.body()->characterCount());
    QTextCursor end(shown.body());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("今日查房：病情稳定。"));
    QTextCursor(shown.body()).insertText(QStringLiteral("首页"));
    ASSERT_TRUE(saveEwdFile(path, shown).ok);

    EwdDocument again;
    ASSERT_TRUE(loadEwdFile(path, again).ok);
    EXPECT_TRUE(again.body()->toPlainText().startsWith(QStringLiteral("首页")));
    EXPECT_TRUE(again.body()->toPlainText().endsWith(QStringLiteral("今日查房：病情稳定。")));
}
