// The default format templates: built from their HTML sources, each carries the fill-in points that
// its creation command (or registration, or the patient header fill) writes, and nothing that a
// created record would be left holding.
#include "templatesource.h"

#include "platform/document/ewddocument.h"
#include "platform/document/ewdformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <vector>

using namespace corvalen;

// Readable failure output for Qt strings.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Same override rule as the sample case folder, but this returns the path of templates/格式模板 as a
// string.
QString sourceFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("CORVALEN_SOURCE_DIR");
    const QString source = fromEnvironment.isEmpty() ? QString::fromUtf8(CORVALEN_SOURCE_DIR) : fromEnvironment;
    return QDir(source).filePath(QStringLiteral("templates/格式模板"));
}

// A fill-in cell: a table name with a 1-based row and column, turned into 0-based indices only in
// cellText.
struct Cell {
    const char *table;
    int row;
    int column;
};

// stem is the template's file name without .ewd; placeholders and bookmarks must match the built
// document exactly as sets, and the tables named in cells must be exactly the document's named
// tables.
struct TemplateCase {
    const char *stem;
    std::vector<const char *> placeholders;
    std::vector<const char *> bookmarks;
    std::vector<Cell> cells;
};

const std::vector<const char *> Common{"{姓名}", "{性别}", "{年龄}", "{日期}", "{诊断}"};
const std::vector<const char *> PatientBookmarks{"XM", "ZD", "BAH", "XB", "CH", "NL", "RYRQ"};

// The list is taken by value, so the shared lists such as Common stay unchanged while each case
// gets its extended copy.
std::vector<const char *> with(std::vector<const char *> list, std::initializer_list<const char *> more)
{
    list.insert(list.end(), more);
    return list;
}

// Registration's bookmarks and cells, and the patient header fill's cells of Tab4 and Tab5.
const std::vector<const char *> RegistrationBookmarks{"姓名", "年龄", "性别", "住址", "入院日期", "采集时间"};
// The distinct table names here, Tab7, Tab2, Tab3, Tab5 and Tab4, become the exact set of named
// tables each admission template must have.
const std::vector<Cell> AdmissionCells{
    {"Tab7", 2, 4}, {"Tab2", 1, 1}, {"Tab3", 1, 1}, {"Tab5", 1, 1},
    {"Tab4", 1, 2}, {"Tab4", 1, 5}, {"Tab4", 2, 3}, {"Tab4", 2, 5}, {"Tab4", 3, 2}, {"Tab4", 3, 5},
    {"Tab4", 4, 2}, {"Tab4", 4, 5}, {"Tab4", 5, 2}, {"Tab4", 5, 5}, {"Tab4", 6, 5}, {"Tab4", 6, 2},
    {"Tab4", 7, 5}, {"Tab4", 7, 3}};

// Built once on first call; its 25 entries are also the count of templates a fresh build must
// write.
const std::vector<TemplateCase> &Cases()
{
    static const std::vector<TemplateCase> cases{
        // "添加" > "住院病历" saves its template as opened: no placeholder may be in it.
        {"住院病历", {}, RegistrationBookmarks, AdmissionCells},
        {"男西医住院病历", {"{诊断}"}, RegistrationBookmarks, AdmissionCells},
        {"女西医住院病历", {"{诊断}"}, RegistrationBookmarks, AdmissionCells},
        {"男中医住院病历", {"{诊断}"}, RegistrationBookmarks, AdmissionCells},
        {"女中医住院病历", {"{诊断}"}, RegistrationBookmarks, AdmissionCells},
        {"病程记录", with(Common, {"{入院日期}"}), {}, {}},
        {"手术记录", {}, {"XM", "XB", "BAH", "CH", "NL", "RYRQ", "ZD"}, {{"Tab2", 1, 1}}},
        {"术后病程", Common, {}, {}},
        {"急危重病例讨论", {}, {}, {}},
        {"死亡病例讨论", Common, {}, {}},
        {"死亡记录", with(Common, {"{记录日期}", "{入院日期}"}), {}, {}},
        {"出院记录（表格）", {"{诊断}"}, {"XM", "XB", "ZYH", "NL", "RYRQ", "CYRQ", "TS"}, {{"Tab2", 1, 1}}},
        {"出院记录（文档）", with(Common, {"{入院日期}", "{出院日期}", "{天数}"}), {}, {}},
        {"24小时出入院记录", with(Common, {"{入院日期}"}), {}, {}},
        {"西医首页", {}, {"XM", "XB", "ZD", "BAH", "ZZ", "CSRQ", "NL", "RYRQ", "CYRQ", "TS"}, {{"Tab1", 1, 1}}},
        {"中医首页", {}, {"XM", "ZD", "BAH", "ZZ", "ZX", "CSRQ", "NL", "RYRQ", "SSMC"},
         {{"Tab1", 1, 1}, {"Tab28", 1, 1}}},
        {"出院证明", {}, {"XM", "ZD", "XB", "NL", "RYRQ", "CYRQ"}, {{"Tab2", 1, 1}}},
        {"JOA评分表", {}, PatientBookmarks, {}},
        {"痹病评分表", {}, PatientBookmarks, {}},
        {"面瘫评分表", {}, PatientBookmarks, {}},
        {"机动1", {}, PatientBookmarks, {}},
        {"机动2", {}, PatientBookmarks, {}},
        {"机动3", {}, PatientBookmarks, {}},
        {"机动4", {}, PatientBookmarks, {}},
        {"机动5", {}, PatientBookmarks, {}},
    };
    return cases;
}

// Duplicates collapse, so a list naming an item twice compares equal to a set holding it once.
QSet<QString> toSet(const std::vector<const char *> &list)
{
    QSet<QString> set;
    for (const char *item : list)
        set.insert(QString::fromUtf8(item));
    return set;
}

// A placeholder is a braced run with no inner brace or white space: "{姓名}" matches, "{a b}" does
// not.
const QRegularExpression PlaceholderRe(QStringLiteral("\\{[^{}\\s]+\\}"));

// Body, header and footer are all scanned, and a placeholder used several times counts once in the
// result.
QSet<QString> placeholdersIn(const doc::EwdDocument &document)
{
    QSet<QString> found;
    for (const QTextDocument *part : {document.body(), document.header(), document.footer()}) {
        for (auto it = PlaceholderRe.globalMatch(part->toPlainText()); it.hasNext();)
            found.insert(it.next().captured());
    }
    return found;
}

QString cellText(const doc::EwdDocument &document, const Cell &point)
{
    QTextTable *table = document.table(QString::fromUtf8(point.table));
    // Rows and columns in Cell are 1-based, hence the minus one for cellAt.
    const QTextTableCell cell = table->cellAt(point.row - 1, point.column - 1);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // Selecting from the cell's first to its last cursor position gives its whole text; a cell of
    // several paragraphs yields Qt's paragraph separator between them.
    return cursor.selectedText();
}

// The templates are built once for the whole suite into a temporary folder; each test then loads
// its own copy from there, and s_written and s_error keep the build's result for the first test to
// report.
class FormatTemplates : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_target = new QTemporaryDir;
        QString error;
        s_written = BuildMissingFormatTemplates(sourceFolder(), s_target->filePath(QStringLiteral("格式模板")), &error);
        s_error = error;
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder and every template built into it.
        delete s_target;
        s_target = nullptr;
    }
    static QString target(const QString &stem)
    {
        return s_target->filePath(QStringLiteral("格式模板/%1.ewd").arg(stem));
    }
    static QTemporaryDir *s_target;
    static int s_written;
    static QString s_error;
};
QTemporaryDir *FormatTemplates::s_target = nullptr;
int FormatTemplates::s_written = 0;
QString FormatTemplates::s_error;

TEST_F(FormatTemplates, EveryTemplateIsBuiltAndReopens)
{
    // One file per case must be written; on a shortfall the builder's error text is printed.
    ASSERT_EQ(s_written, int(Cases().size())) << s_error.toStdString();
    for (const TemplateCase &c : Cases()) {
        SCOPED_TRACE(c.stem);
        doc::EwdDocument document;
        const doc::LoadResult loaded = doc::loadEwdFile(target(QString::fromUtf8(c.stem)), document);
        ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
        EXPECT_EQ(document.pageSetup().paper, QPageSize::A4);
        // Text in 宋体, titles and headings in 黑体, and a title of a printed record's size.
        double largestHeading = 0;
        for (QTextBlock block = document.body()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                // A fragment with no font family is taken as 宋体, so only families set explicitly
                // can fail this check.
                const QString face = format.fontFamilies().toStringList().value(0, QStringLiteral("宋体"));
                EXPECT_TRUE(face == QStringLiteral("宋体") || face == QStringLiteral("黑体")) << face.toStdString();
                if (face == QStringLiteral("黑体"))
                    largestHeading = qMax(largestHeading, format.fontPointSize());
            }
        }
        // largestHeading stays 0 when no fragment uses 黑体, so a template without a heading fails
        // here.
        EXPECT_GE(largestHeading, 16);
        EXPECT_LE(largestHeading, 18);
        // Any [[ left in the body is a source convention the builder did not turn into a bookmark
        // or field.
        EXPECT_FALSE(document.body()->toPlainText().contains(QStringLiteral("[[")));
    }
}

TEST_F(FormatTemplates, EachCarriesExactlyThePointsItsEntryFills)
{
    for (const TemplateCase &c : Cases()) {
        SCOPED_TRACE(c.stem);
        doc::EwdDocument document;
        ASSERT_TRUE(doc::loadEwdFile(target(QString::fromUtf8(c.stem)), document).ok);

        // Set equality fails both on a missing placeholder and on an extra one.
        EXPECT_EQ(placeholdersIn(document), toSet(c.placeholders));
        const QStringList names = document.bookmarkNames();
        EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()), toSet(c.bookmarks));
        QSet<QString> tables;
        for (const Cell &cell : c.cells) {
            tables.insert(QString::fromUtf8(cell.table));
            QTextTable *table = document.table(QString::fromUtf8(cell.table));
            // A missing table stops this case, since the bounds checks would read through a null
            // table.
            ASSERT_NE(table, nullptr) << cell.table;
            // Rows and columns are 1-based, so a value equal to the table's size is still a valid
            // cell.
            EXPECT_LE(cell.row, table->rows()) << cell.table;
            EXPECT_LE(cell.column, table->columns()) << cell.table;
        }
        const QStringList tableNames = document.tableNames();
        // Cases with no cells require the document to have no named tables at all.
        EXPECT_EQ(QSet<QString>(tableNames.cbegin(), tableNames.cend()), tables);
    }
}

TEST_F(FormatTemplates, FilledRecordKeepsEveryValueAndNoPlaceholder)
{
    for (const TemplateCase &c : Cases()) {
        SCOPED_TRACE(c.stem);
        doc::EwdDocument document;
        ASSERT_TRUE(doc::loadEwdFile(target(QString::fromUtf8(c.stem)), document).ok);
        int n = 0;
        for (const char *placeholder : c.placeholders)
            EXPECT_GT(doc::replaceText(document, QString::fromUtf8(placeholder), QStringLiteral("值%1").arg(++n)), 0);
        for (const char *bookmark : c.bookmarks)
            document.setBookmarkText(QString::fromUtf8(bookmark), QStringLiteral("书签值") + QString::fromUtf8(bookmark));
        // All bookmarks are written before any is read back, so a write that spills into a
        // neighbouring bookmark is caught.
        for (const char *bookmark : c.bookmarks)
            EXPECT_EQ(document.bookmarkText(QString::fromUtf8(bookmark)),
                      QStringLiteral("书签值") + QString::fromUtf8(bookmark));
        // The admission templates' bookmarks lie in cells of Tab4, which a later header fill rewrites.
        for (const Cell &cell : c.cells)
            document.setTableCellText(QString::fromUtf8(cell.table), cell.row, cell.column, QStringLiteral("格值"));
        // Read back only after every cell is written, for the same reason as the bookmarks above.
        for (const Cell &cell : c.cells)
            EXPECT_EQ(cellText(document, cell), QStringLiteral("格值")) << cell.table << cell.row << cell.column;
        // After filling, no braced run may remain anywhere in body, header or footer.
        EXPECT_TRUE(placeholdersIn(document).isEmpty());
    }
}

TEST_F(FormatTemplates, AdmissionBookmarksLieInThePatientHeaderCells)
{
    // Registration writes the bookmarks and the patient header fill writes the cells: both must
    // land in the same fields of Tab4.
    const struct {
        const char *bookmark;
        int row, column;
    } fields[] = {{"姓名", 1, 2}, {"性别", 2, 3}, {"住址", 2, 5}, {"年龄", 3, 2}, {"入院日期", 4, 5}, {"采集时间", 5, 5}};
    doc::EwdDocument document;
    // Only one admission template is checked here; the others share its bookmarks and cells in
    // Cases().
    ASSERT_TRUE(doc::loadEwdFile(target(QStringLiteral("女中医住院病历")), document).ok);
    for (const auto &field : fields) {
        SCOPED_TRACE(field.bookmark);
        document.setBookmarkText(QString::fromUtf8(field.bookmark), QStringLiteral("甲"));
        // The cell must hold exactly the bookmark's text, so the bookmark has to fill the whole
        // cell with nothing around it.
        EXPECT_EQ(cellText(document, {"Tab4", field.row, field.column}), QStringLiteral("甲"));
    }
}

TEST_F(FormatTemplates, SecondBuildWritesNothingAndKeepsAnEditedTemplate)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("格式模板"));
    QString error;
    // A fresh folder first receives every template, giving the starting state for the rebuild
    // checks.
    ASSERT_EQ(BuildMissingFormatTemplates(sourceFolder(), folder, &error), int(Cases().size()))
        << error.toStdString();

    const QString edited = QDir(folder).filePath(QStringLiteral("机动1.ewd"));
    {
        doc::EwdDocument document;
        ASSERT_TRUE(doc::loadEwdFile(edited, document).ok);
        // The edit is saved to disk so that the next build meets a file that differs from its
        // source.
        document.setBookmarkText(QStringLiteral("XM"), QStringLiteral("病区改过"));
        ASSERT_TRUE(doc::saveEwdFile(edited, document).ok);
    }
    QFile::remove(QDir(folder).filePath(QStringLiteral("出院证明.ewd")));

    QStringList written;
    // Only the deleted template is missing, so exactly one is written, and written lists file
    // names rather than paths.
    EXPECT_EQ(BuildMissingFormatTemplates(sourceFolder(), folder, &error, &written), 1) << error.toStdString();
    EXPECT_EQ(written, QStringList{QStringLiteral("出院证明.ewd")});
    // Once every template exists, a build writes nothing.
    EXPECT_EQ(BuildMissingFormatTemplates(sourceFolder(), folder, &error), 0) << error.toStdString();
    doc::EwdDocument document;
    ASSERT_TRUE(doc::loadEwdFile(edited, document).ok);
    // An existing template is never rebuilt, so the edit made above survives both builds.
    EXPECT_EQ(document.bookmarkText(QStringLiteral("XM")), QStringLiteral("病区改过"));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("出院证明.ewd"))));
}

// ---- the source conventions

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    // An ASSERT in a void helper returns only from the helper; the calling test carries on and
    // fails later on the missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

TEST(TemplateSource, ConventionsBecomeNamesBookmarksHeaderAndPageSetup)
{
    QTemporaryDir dir;
    // The stylesheet gives h1 its 黑体 face, which the last check of this test reads from the first
    // body block.
    writeFile(dir.filePath(QStringLiteral("样式.css")), QStringLiteral("h1 { font-family: \"黑体\"; font-size: 18pt; }"));
    writeFile(dir.filePath(QStringLiteral("t.html")), QStringLiteral(
        "<html><head><meta name=\"page\" content=\"paper=A5; orientation=landscape; margins=10,11,12,13; header=8; footer=9\">"
        "<link rel=\"stylesheet\" href=\"样式.css\"></head><body>"
        "<!-- <table data-name=\"注释\"> is no table -->"
        "<header><p>院名 第[[页码]]页</p></header>"
        "<h1>标题</h1>"
        "<table data-name=\"外\" border=\"1\"><tr><td>甲</td><td><table data-name=\"内\"><tr><td>乙</td></tr></table></td></tr></table>"
        "<table><tr><td>无名</td></tr></table>"
        "<table data-name='后'><tr><td>[[书签:空]][[/书签]]丙</td></tr></table>"
        "<p>姓名：[[书签:姓名]]某某[[/书签]]。</p><p>&nbsp;</p></body></html>"));
    doc::EwdDocument document;
    QString error;
    ASSERT_TRUE(BuildTemplateFromSource(dir.filePath(QStringLiteral("t.html")), document, &error)) << error.toStdString();
    // A freshly built document counts as unmodified.
    EXPECT_FALSE(document.isModified());

    // Named tables are listed in document order, an outer table before the one nested in it; the
    // unnamed table and the one inside the HTML comment are not listed.
    EXPECT_EQ(document.tableNames(), (QStringList{QStringLiteral("外"), QStringLiteral("内"), QStringLiteral("后")}));
    // The unnamed table still exists, making four tables against three names.
    EXPECT_EQ(document.tables().size(), 4);
    EXPECT_EQ(document.table(QStringLiteral("内"))->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("乙"));
    EXPECT_EQ(document.bookmarkText(QStringLiteral("姓名")), QStringLiteral("某某"));
    // An empty bookmark reads as an empty string and can still be filled later.
    EXPECT_EQ(document.bookmarkText(QStringLiteral("空")), QString());
    document.setBookmarkText(QStringLiteral("空"), QStringLiteral("丁"));
    // The empty bookmark sits before 丙, so filling it gives 丁丙 in that cell.
    EXPECT_EQ(cellText(document, {"后", 1, 1}), QStringLiteral("丁丙"));
    // The trailing &nbsp; paragraph ends up as an empty last block.
    EXPECT_TRUE(document.body()->lastBlock().text().isEmpty());
    EXPECT_FALSE(document.body()->toPlainText().contains(QStringLiteral("[[")));

    const QString header = document.header()->toPlainText();
    EXPECT_TRUE(header.startsWith(QStringLiteral("院名 第"))) << header.toStdString();
    // [[页码]] in the header becomes an embedded object rather than text.
    EXPECT_TRUE(header.contains(QChar::ObjectReplacementCharacter));
    // What the source puts in <header> goes to the header only, not into the body.
    EXPECT_FALSE(document.body()->toPlainText().contains(QStringLiteral("院名")));

    const doc::PageSetup setup = document.pageSetup();
    EXPECT_EQ(setup.paper, QPageSize::A5);
    EXPECT_EQ(setup.orientation, QPageLayout::Landscape);
    // The four margins are read as left, top, right, bottom: 10,11,12,13 gives left 10, top 11,
    // right 12, bottom 13.
    EXPECT_EQ(setup.marginsMm, QMarginsF(10, 11, 12, 13));
    EXPECT_EQ(setup.headerDistanceMm, 8);
    EXPECT_EQ(setup.footerDistanceMm, 9);
    EXPECT_EQ(document.body()->begin().charFormat().fontFamilies().toStringList().value(0), QStringLiteral("黑体"));
}

TEST(TemplateSource, FaultySourcesAreRefusedWithTheirFileNamed)
{
    // Each case pairs a body fragment with a word the error message must contain.
    const struct {
        const char *body;
        const char *fault;
    } cases[] = {
        {"<p>[[书签:甲]]没有结束</p>", "没有结束标记"},
        {"<p>[[书签:甲]][[书签:乙]][[/书签]][[/书签]]</p>", "套有"},
        {"<p>[[书签:甲]][[/书签]][[书签:甲]][[/书签]]</p>", "重复"},
        {"<p>多余[[/书签]]</p>", "多余"},
        {"<table data-name=\"T\"><tr><td>1</td></tr></table><table data-name=\"T\"><tr><td>2</td></tr></table>", "重复"},
        {"<meta name=\"page\" content=\"paper=B9\"><p>纸</p>", "纸张"},
        {"<meta name=\"page\" content=\"margins=1,2\"><p>边距</p>", "页边距"},
        {"<link rel=\"stylesheet\" href=\"缺.css\"><p>样式</p>", "样式表"},
        {"<header>[[书签:甲]][[/书签]]</header><p>页眉</p>", "页眉"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("坏.html"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // Every case rewrites the same file, so the message must name 坏.html each time.
        writeFile(path, QStringLiteral("<html><body>%1</body></html>").arg(QString::fromUtf8(c.body)));
        doc::EwdDocument document;
        QString error;
        EXPECT_FALSE(BuildTemplateFromSource(path, document, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("坏.html"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.fault))) << error.toStdString();
        // A refused source leaves the document empty, with no part built before the fault kept.
        EXPECT_TRUE(document.body()->isEmpty());
        EXPECT_TRUE(document.bookmarkNames().isEmpty());
    }
}

// Writes 公共/层1.html … 公共/层<levels>.html, each including the next; the last holds a bookmark.
void writeIncludeChain(const QDir &dir, int levels)
{
    // A failed mkpath returns from this helper only, as with writeFile.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("公共")));
    for (int i = 1; i <= levels; ++i) {
        // Each level includes the next by a path relative to 公共, and only the last level holds the
        // bookmark 深.
        const QString text = i < levels ? QStringLiteral("[[包含:层%1.html]]\n").arg(i + 1)
                                        : QStringLiteral("<p>最深[[书签:深]][[/书签]]</p>\n");
        writeFile(dir.filePath(QStringLiteral("公共/层%1.html").arg(i)), text);
    }
}

TEST(TemplateSource, IncludedPartsAreReadRelativeToTheirFileAndAreNoTemplates)
{
    QTemporaryDir temp;
    const QDir dir(temp.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("公共")));
    // An include inside an HTML comment is not read, so the missing 没有.html raises no error, and
    // 标题.html is found next to 表头.html, not next to t.html.
    writeFile(dir.filePath(QStringLiteral("公共/表头.html")),
              QStringLiteral("<!-- [[包含:没有.html]] in a note is not read -->\n"
                             "<table data-name=\"Tab4\"><tr><td>[[书签:姓名]][[/书签]]</td></tr></table>\n"
                             "[[包含:标题.html]]\n"));
    writeFile(dir.filePath(QStringLiteral("公共/标题.html")), QStringLiteral("<h1>记录单</h1>\n"));
    // With eight levels, t.html to 层1 is the first include and 层7 to 层8 the eighth, which is still
    // accepted.
    writeIncludeChain(dir, 8);
    writeFile(dir.filePath(QStringLiteral("t.html")),
              QStringLiteral("<html><body>\n<table data-name=\"Tab2\"><tr><td>院</td></tr></table>\n"
                             "[[包含:公共/表头.html]]\n<p>正文</p>\n[[包含: 公共/层1.html ]]\n</body></html>"));
    doc::EwdDocument document;
    QString error;
    ASSERT_TRUE(BuildTemplateFromSource(dir.filePath(QStringLiteral("t.html")), document, &error)) << error.toStdString();
    // An included table takes its place in document order, after Tab2 and before anything later in
    // t.html.
    EXPECT_EQ(document.tableNames(), (QStringList{QStringLiteral("Tab2"), QStringLiteral("Tab4")}));
    // The two bookmarks are 姓名 from the header part and 深 from the deepest level.
    EXPECT_EQ(document.bookmarkNames().size(), 2);
    document.setBookmarkText(QStringLiteral("姓名"), QStringLiteral("某某"));
    EXPECT_EQ(cellText(document, {"Tab4", 1, 1}), QStringLiteral("某某"));
    const QString text = document.body()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("记录单\n正文\n最深"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("[[")));

    const QString target = dir.filePath(QStringLiteral("目标"));
    QStringList written;
    // The files under 公共 produce no template of their own; only t.ewd is written.
    EXPECT_EQ(BuildMissingFormatTemplates(dir.path(), target, &error, &written), 1) << error.toStdString();
    EXPECT_EQ(written, QStringList{QStringLiteral("t.ewd")});
}

TEST(TemplateSource, IncludesOutsideTheFolderMissingOrCyclicAreRefusedNamingTheFile)
{
    QTemporaryDir temp;
    const QDir outer(temp.path());
    // The template folder is 源, and 外.html is written one level above it so that every escape
    // below points at an existing file.
    ASSERT_TRUE(outer.mkpath(QStringLiteral("源/公共")));
    const QDir dir(outer.filePath(QStringLiteral("源")));
    writeFile(outer.filePath(QStringLiteral("外.html")), QStringLiteral("<p>外</p>\n"));
    writeFile(dir.filePath(QStringLiteral("公共/甲.html")), QStringLiteral("[[包含:乙.html]]\n"));
    writeFile(dir.filePath(QStringLiteral("公共/乙.html")), QStringLiteral("[[包含:甲.html]]\n"));
    writeFile(dir.filePath(QStringLiteral("公共/自己.html")), QStringLiteral("<p>a</p>[[包含:自己.html]]\n"));
    // From 公共, two levels up leaves 源, so this include escapes the folder from inside a part.
    writeFile(dir.filePath(QStringLiteral("公共/上.html")), QStringLiteral("[[包含:../../外.html]]\n"));
    writeIncludeChain(dir, 9);
    const QString absolute = outer.filePath(QStringLiteral("外.html"));

    const struct {
        QString include;
        const char *named; // the include the message names
        // For an include that fails inside a part, the message names that part's include as
        // written there, not the one in 坏.html.
        const char *fault;
    } cases[] = {
        {QStringLiteral("../外.html"), "../外.html", "不在模板文件夹内"},
        {QStringLiteral("公共/../../外.html"), "公共/../../外.html", "不在模板文件夹内"},
        {QStringLiteral("公共/上.html"), "../../外.html", "不在模板文件夹内"},
        {absolute, "外.html", "不在模板文件夹内"},
        {QStringLiteral("C:/外.html"), "C:/外.html", "不在模板文件夹内"},
        {QStringLiteral("公共/缺.html"), "公共/缺.html", "不存在"},
        {QStringLiteral("公共"), "公共", "不存在"},
        {QStringLiteral(""), "坏.html", "没有文件名"},
        {QStringLiteral("公共/甲.html"), "甲.html", "循环包含"},
        {QStringLiteral("公共/自己.html"), "自己.html", "循环包含"},
        {QStringLiteral("坏.html"), "坏.html", "循环包含"},
        {QStringLiteral("公共/层1.html"), "层9.html", "超过8层"},
    };
    const QString path = dir.filePath(QStringLiteral("坏.html"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.include.toStdString());
        // The paragraph 头 comes before the include, so a refused build must also drop what it read
        // before the fault.
        writeFile(path, QStringLiteral("<html><body><p>头</p>\n[[包含:%1]]\n</body></html>").arg(c.include));
        doc::EwdDocument document;
        QString error;
        EXPECT_FALSE(BuildTemplateFromSource(path, document, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("坏.html"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.fault))) << error.toStdString();
        EXPECT_TRUE(document.body()->isEmpty());
    }
}

TEST(TemplateSource, OneBadSourceDoesNotStopTheOthers)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("好.html")), QStringLiteral("<p>好</p>"));
    // An unclosed bookmark makes this source fail while 好.html still builds.
    writeFile(dir.filePath(QStringLiteral("坏.html")), QStringLiteral("<p>[[书签:甲]]</p>"));
    const QString target = dir.filePath(QStringLiteral("目标"));
    QString error;
    // -1 reports a failure, yet the good source is still written next to it.
    EXPECT_EQ(BuildMissingFormatTemplates(dir.path(), target, &error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("坏.html")));
    EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("好.ewd"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("坏.ewd"))));

    // A missing source folder also gives -1, with 不存在 in the message.
    EXPECT_EQ(BuildMissingFormatTemplates(dir.filePath(QStringLiteral("没有")), target, &error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("不存在")));
}

} // namespace
