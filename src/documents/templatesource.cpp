/*
 * Turns an HTML template source into an EwdDocument in stages. The source is read as strict UTF-8,
 * its includes are expanded recursively, page set-up is read from meta tags and style sheets from
 * link tags, header and footer elements are cut out and table names are collected, all before Qt's
 * importer loads body, header and footer. The marker texts that survive import are then turned
 * into bookmarks and page-number fields, and no-break-space lines are emptied; undo history and
 * the modified flag are cleared last. BuildTemplateFromSource wraps this and clears the document
 * on any fault, and BuildMissingFormatTemplates runs it for each .html without an .ewd and saves
 * the result.
 */
#include "templatesource.h"

#include "platform/document/ewddocument.h"
#include "platform/document/ewdformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace corvalen {

namespace {

// These markers are searched for in the imported text, not in the HTML, so they pass through the
// importer as literal characters.
const QString BookmarkOpen = QStringLiteral("[[书签:");
const QString BookmarkClose = QStringLiteral("[[/书签]]");
const QString PageNumberMarker = QStringLiteral("[[页码]]");

// Writes the text only when the caller gave somewhere to put it, and always returns false, so a
// failing path can return its result directly.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Decodes the whole file statelessly; any invalid UTF-8 fails the read instead of letting
// replacement characters into the template. The fault texts are fragments meant to follow a file
// name.
bool readUtf8(const QString &path, QString &text, QString &fault)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fault = QStringLiteral("无法读取文件");
        return false;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder(bytes);
    if (decoder.hasError()) {
        fault = QStringLiteral("不是UTF-8编码");
        return false;
    }
    return true;
}

// Cuts the first <tag …>…</tag> out of html and returns its content; empty when there is none.
QString takeElement(QString &html, const QString &tag)
{
    // The \b after the tag name keeps a longer tag such as <headers> from matching, and
    // DotMatchesEverything lets the content span several lines.
    const QRegularExpression re(QStringLiteral("<%1\\b[^>]*>(.*?)</%1\\s*>").arg(tag),
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(html);
    if (!m.hasMatch())
        return {};
    const QString content = m.captured(1);
    // The whole element, tags included, is removed, so the later body import no longer contains
    // it.
    html.remove(m.capturedStart(), m.capturedLength());
    return content;
}

QString attribute(const QString &tag, const QString &name)
{
    // Only double- or single-quoted values are recognised; an unquoted value yields an empty
    // string.
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return {};
    // Group 1 is null when the single-quoted branch matched, so group 2 is used then.
    return m.captured(1).isNull() ? m.captured(2) : m.captured(1);
}

// Reads semicolon-separated key=value items: "paper=A4; margins=25,20,20,20" sets A4 and margins
// of left 25, top 20, right 20 and bottom 20 mm. Keys that are left out keep the PageSetup
// defaults, and an unknown key or bad value stops at once with a fault.
bool parsePageSetup(const QString &content, doc::PageSetup &setup, QString &fault)
{
    static const QHash<QString, QPageSize::PageSizeId> papers{
        {QStringLiteral("A3"), QPageSize::A3}, {QStringLiteral("A4"), QPageSize::A4},
        {QStringLiteral("A5"), QPageSize::A5}, {QStringLiteral("B5"), QPageSize::B5},
    };
    const auto number = [&](const QString &text, double &value) {
        bool ok = false;
        value = text.trimmed().toDouble(&ok);
        // Each length must parse as a number from 0 to 200 mm inclusive.
        return ok && value >= 0 && value <= 200;
    };
    for (const QString &item : content.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString entry = item.trimmed();
        if (entry.isEmpty())
            continue;
        // An item without '=' has eq of -1; left(-1) returns the whole item as the key and the
        // value is empty, so "paper" alone fails as an unknown paper.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString key = entry.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : entry.mid(eq + 1).trimmed();
        if (key == QLatin1String("paper")) {
            if (!papers.contains(value)) {
                fault = QStringLiteral("不认识的纸张“%1”").arg(value);
                return false;
            }
            setup.paper = papers.value(value);
        } else if (key == QLatin1String("orientation")) {
            if (value == QLatin1String("portrait"))
                setup.orientation = QPageLayout::Portrait;
            else if (value == QLatin1String("landscape"))
                setup.orientation = QPageLayout::Landscape;
            else {
                fault = QStringLiteral("不认识的纸张方向“%1”").arg(value);
                return false;
            }
        } else if (key == QLatin1String("margins")) {
            const QStringList parts = value.split(QLatin1Char(','));
            double m[4];
            if (parts.size() != 4 || !number(parts[0], m[0]) || !number(parts[1], m[1]) || !number(parts[2], m[2])
                || !number(parts[3], m[3])) {
                fault = QStringLiteral("页边距应为“左,上,右,下”四个毫米数");
                return false;
            }
            setup.marginsMm = QMarginsF(m[0], m[1], m[2], m[3]);
        } else if (key == QLatin1String("header") || key == QLatin1String("footer")) {
            double d = 0;
            if (!number(value, d)) {
                fault = QStringLiteral("页眉页脚距离应为毫米数");
                return false;
            }
            (key == QLatin1String("header") ? setup.headerDistanceMm : setup.footerDistanceMm) = d;
        } else {
            fault = QStringLiteral("页面设置中不认识的项“%1”").arg(key);
            return false;
        }
    }
    return true;
}

// Replaces every page-number marker of the text document by a page-number field.
void insertPageNumbers(QTextDocument *text)
{
    // Each later search starts from where the cursor stands after the field is inserted, so all
    // markers are found in order, adjacent ones included.
    QTextCursor found = text->find(PageNumberMarker);
    while (!found.isNull()) {
        found.removeSelectedText();
        doc::insertPageNumberField(found);
        found = text->find(PageNumberMarker, found);
    }
}

// A source writes an empty writing line as <p>&nbsp;</p>, since the importer drops an empty
// paragraph; the line itself must be empty, not hold a space the doctor types after.
void emptyWritingLines(QTextDocument *text)
{
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        // Only a paragraph whose entire text is one no-break space is emptied; a paragraph with
        // other text beside it is left alone.
        if (block.text() != QString(QChar::Nbsp))
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

// Turns the bookmark markers of the body into bookmarks and removes them.
bool placeBookmarks(doc::EwdDocument &document, QString &fault)
{
    // Each opening marker is removed first, so its position becomes the bookmark's start; the
    // close marker is found from there, removed, and the range is recorded. For example,
    // "a[[书签:x]]bc[[/书签]]d" leaves "abcd" with x from 1 to 3, over "bc".
    QTextDocument *body = document.body();
    const QRegularExpression open(QStringLiteral("\\[\\[书签:([^\\[\\]]*)\\]\\]"));
    QSet<QString> seen;
    QTextCursor found = body->find(open);
    while (!found.isNull()) {
        // The name is matched again on the selected text, because QTextDocument::find returns a
        // cursor rather than a regex match.
        const QString name = open.match(found.selectedText()).captured(1).trimmed();
        if (name.isEmpty()) {
            fault = QStringLiteral("书签没有名称");
            return false;
        }
        // Names must be unique within the body; an empty or repeated name fails the whole build.
        if (seen.contains(name)) {
            fault = QStringLiteral("书签“%1”重复").arg(name);
            return false;
        }
        seen.insert(name);
        found.removeSelectedText();
        const int start = found.position();
        QTextCursor close = body->find(BookmarkClose, start);
        if (close.isNull()) {
            fault = QStringLiteral("书签“%1”没有结束标记").arg(name);
            return false;
        }
        QTextCursor between(body);
        between.setPosition(start);
        between.setPosition(close.selectionStart(), QTextCursor::KeepAnchor);
        // An opening marker before this close means one bookmark inside another, which is refused.
        if (between.selectedText().contains(BookmarkOpen)) {
            fault = QStringLiteral("书签“%1”中套有另一个书签").arg(name);
            return false;
        }
        close.removeSelectedText();
        document.setBookmark(name, start, close.position());
        // The next search starts after the removed close marker, so bookmarks are handled in text
        // order.
        found = body->find(open, close.position());
    }
    return true;
}

// Built once and shared; the lazy match removes each comment on its own rather than everything
// from the first <!-- to the last -->.
const QRegularExpression &commentPattern()
{
    static const QRegularExpression re(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// The top file plus eight nested parts may be open at once; a ninth level is refused because chain
// then already holds nine entries.
constexpr int MaxIncludeDepth = 8;

// Gives the text of the source at path with its comments dropped and every include marker
// replaced by the included file, treated the same way. Several templates share whole blocks (the
// patient header, the page-2 continuation heading, the physical examination); they are written
// once in a part file. A part may only come from the including file's folder or below it, and
// never from outside root (the top source's folder), so a source cannot pull in an arbitrary
// file. chain holds the files being read, outermost first, to catch a cycle.
bool expandIncludes(const QString &path, QString text, const QString &root, QStringList &chain, QString &html,
                    QString &fault)
{
    // Comments go before includes are searched, so an include marker inside a comment is never
    // expanded.
    text.remove(commentPattern());

    static const QRegularExpression includeRe(QStringLiteral("\\[\\[包含:([^\\[\\]]*)\\]\\]"));
    // from is this file's path relative to root and is used only to name the file in fault texts.
    const QString from = QDir(root).relativeFilePath(QFileInfo(path).canonicalFilePath());
    html.clear();
    qsizetype last = 0;
    for (auto it = includeRe.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text between the previous marker and this one is copied unchanged, and last moves
        // past this marker.
        html += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();

        const QString name = m.captured(1).trimmed();
        if (name.isEmpty()) {
            fault = QStringLiteral("“%1”中的包含标记没有文件名").arg(from);
            return false;
        }
        const QStringList steps = name.split(QLatin1Char('/'));
        // Names are checked as text first: absolute paths, backslashes, drive colons and ".."
        // steps are refused before any file is touched.
        if (QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
            || steps.contains(QStringLiteral(".."))) {
            fault = QStringLiteral("“%1”包含的“%2”不在模板文件夹内（只能包含本文件夹或其子文件夹中的文件）").arg(from, name);
            return false;
        }
        const QFileInfo included(QFileInfo(path).dir().filePath(name));
        if (!included.isFile()) {
            fault = QStringLiteral("“%1”包含的文件“%2”不存在").arg(from, name);
            return false;
        }
        const QString canonical = included.canonicalFilePath();
        // The canonical path has symbolic links resolved, so a link pointing outside root is
        // refused as well; the appended '/' stops a sibling folder whose name merely begins with
        // root's name from passing.
        if (!canonical.startsWith(root + QLatin1Char('/'))) {
            fault = QStringLiteral("“%1”包含的“%2”不在模板文件夹内（只能包含本文件夹或其子文件夹中的文件）").arg(from, name);
            return false;
        }
        // chain holds canonical paths, so a file reached under two spellings is still caught as a
        // cycle.
        if (chain.contains(canonical)) {
            fault = QStringLiteral("“%1”包含的“%2”形成循环包含").arg(from, name);
            return false;
        }
        if (chain.size() > MaxIncludeDepth) {
            fault = QStringLiteral("“%1”包含的“%2”超过%3层嵌套包含").arg(from, name).arg(MaxIncludeDepth);
            return false;
        }
        QString partText;
        QString readFault;
        if (!readUtf8(canonical, partText, readFault)) {
            fault = QStringLiteral("“%1”包含的文件“%2”%3").arg(from, name, readFault);
            return false;
        }
        // The part is pushed before recursing and popped afterwards, so chain names only the files
        // currently open; the same part may therefore be included twice side by side.
        chain.append(canonical);
        QString part;
        if (!expandIncludes(canonical, partText, root, chain, part, fault))
            return false;
        chain.removeLast();
        // The marker stands on its own line and the part ends with a line break: keep one of them.
        if (part.endsWith(QLatin1Char('\n')))
            part.chop(1);
        html += part;
    }
    // The tail after the last marker is appended; with no markers at all, html is just the
    // comment-free text.
    html += QStringView(text).mid(last);
    return true;
}

// Every check that reads only the source text (includes, page set-up, style sheets, table names)
// runs on the HTML string before document.clear(); only then is the document loaded.
bool buildTemplate(const QString &htmlPath, doc::EwdDocument &document, QString &fault)
{
    if (!document.isEditable()) {
        fault = QStringLiteral("文档处于只读状态");
        return false;
    }
    QString html;
    // root is the canonical folder of the top source, and chain starts with the top file, so a
    // source that includes itself is reported as a cycle.
    const QString root = QFileInfo(htmlPath).canonicalPath();
    QStringList chain{QFileInfo(htmlPath).canonicalFilePath()};
    QString text;
    if (!readUtf8(htmlPath, text, fault) || !expandIncludes(htmlPath, text, root, chain, html, fault))
        return false;

    doc::PageSetup setup;
    const QRegularExpression metaRe(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Only meta tags with name="page" are read; several such tags apply in turn to the same setup,
    // so a later item overrides an earlier one.
    for (auto it = metaRe.globalMatch(html); it.hasNext();) {
        const QString tag = it.next().captured();
        if (attribute(tag, QStringLiteral("name")) == QLatin1String("page")
            && !parsePageSetup(attribute(tag, QStringLiteral("content")), setup, fault))
            return false;
    }

    QString styleSheet;
    const QRegularExpression linkRe(QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = linkRe.globalMatch(html); it.hasNext();) {
        const QString tag = it.next().captured();
        // Links that are not style sheets are skipped here but are still removed from the HTML
        // below.
        if (attribute(tag, QStringLiteral("rel")).compare(QLatin1String("stylesheet"), Qt::CaseInsensitive) != 0)
            continue;
        const QString href = attribute(tag, QStringLiteral("href"));
        QString css;
        const QString cssPath = QFileInfo(htmlPath).dir().filePath(href);
        // The href is resolved against the top source's folder, even for a link that came from an
        // included part; readUtf8's own fault is replaced by a text naming the href.
        if (href.isEmpty() || !readUtf8(cssPath, css, fault)) {
            fault = QStringLiteral("样式表“%1”无法读取").arg(href);
            return false;
        }
        styleSheet += css + QLatin1Char('\n');
    }
    html.remove(linkRe);

    // Header and footer are cut out before table names are collected, so tables inside them are
    // not counted among the names.
    const QString headerHtml = takeElement(html, QStringLiteral("header"));
    const QString footerHtml = takeElement(html, QStringLiteral("footer"));

    QStringList tableNames;
    const QRegularExpression tableRe(QStringLiteral("<table\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = tableRe.globalMatch(html); it.hasNext();) {
        const QString name = attribute(it.next().captured(), QStringLiteral("data-name")).trimmed();
        // An unnamed table still takes a slot with an empty name, so index i keeps pointing at the
        // i-th table after import; only nonempty names must be unique.
        if (!name.isEmpty() && tableNames.contains(name)) {
            fault = QStringLiteral("表格名“%1”重复").arg(name);
            return false;
        }
        tableNames.append(name);
    }

    document.clear();
    // The style sheet is set before setHtml, because a default style sheet affects only HTML
    // loaded after it.
    const auto load = [&](QTextDocument *text, const QString &source) {
        text->setDefaultStyleSheet(styleSheet);
        text->setHtml(source);
        doc::makeTableLinesSingle(text);
    };
    load(document.body(), html);
    // A blank header or footer is not loaded, so that part stays as clear() left it.
    if (!headerHtml.trimmed().isEmpty())
        load(document.header(), headerHtml);
    if (!footerHtml.trimmed().isEmpty())
        load(document.footer(), footerHtml);

    const QList<QTextTable *> tables = document.tables();
    // Names are matched to tables by position, so any difference in count fails the build: for
    // example, three names against two imported tables.
    if (tables.size() != tableNames.size()) {
        fault = QStringLiteral("表格数目不符（源文件%1个，导入后%2个）").arg(tableNames.size()).arg(tables.size());
        return false;
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (!tableNames.at(i).isEmpty())
            document.setTableName(tables.at(i), tableNames.at(i));
    }

    // Markers in the header or footer are refused because placeBookmarks searches only the body.
    for (QTextDocument *part : {document.header(), document.footer()}) {
        if (!part->find(BookmarkOpen).isNull() || !part->find(BookmarkClose).isNull()) {
            fault = QStringLiteral("页眉页脚中不能有书签");
            return false;
        }
    }
    if (!placeBookmarks(document, fault))
        return false;
    // A close marker still present after placeBookmarks had no opening marker before it.
    if (!document.body()->find(BookmarkClose).isNull()) {
        fault = QStringLiteral("有多余的书签结束标记");
        return false;
    }
    for (QTextDocument *part : {document.body(), document.header(), document.footer()}) {
        emptyWritingLines(part);
        insertPageNumbers(part);
    }

    // Undo stacks are cleared so that the import itself cannot be undone, and the document starts
    // unmodified.
    document.setPageSetup(setup);
    for (QTextDocument *part : {document.body(), document.header(), document.footer()})
        part->clearUndoRedoStacks();
    document.setModified(false);
    return true;
}

} // namespace

// On failure the document is cleared, so a partly built template never stays, and the fault is
// prefixed with the source's file name.
bool BuildTemplateFromSource(const QString &htmlPath, doc::EwdDocument &document, QString *error)
{
    QString fault;
    if (buildTemplate(htmlPath, document, fault))
        return true;
    document.clear();
    return fail(error, QStringLiteral("格式模板源文件“%1”：%2").arg(QFileInfo(htmlPath).fileName(), fault));
}

int BuildMissingFormatTemplates(const QString &sourceFolder, const QString &targetFolder, QString *error,
                                QStringList *writtenFiles)
{
    const QDir source(sourceFolder);
    // A missing source folder or a target that cannot be created returns -1 before anything is
    // built.
    if (!source.exists()) {
        fail(error, QStringLiteral("格式模板源文件夹“%1”不存在").arg(sourceFolder));
        return -1;
    }
    if (!QDir().mkpath(targetFolder)) {
        fail(error, QStringLiteral("无法建立文件夹“%1”").arg(targetFolder));
        return -1;
    }
    const QDir target(targetFolder);
    QStringList failures;
    int written = 0;
    // Only files directly in the source folder are listed, sorted by name, so part files in
    // subfolders are never built as templates.
    const QStringList sources = source.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString &fileName : sources) {
        // For example, 病程记录.html gives the stem 病程记录 and the target 病程记录.ewd.
        const QString stem = fileName.chopped(int(qstrlen(".html")));
        const QString targetPath = target.filePath(stem + QStringLiteral(".ewd"));
        if (QFileInfo::exists(targetPath))
            continue;
        doc::EwdDocument document;
        QString fault;
        if (!BuildTemplateFromSource(source.filePath(fileName), document, &fault)) {
            // A failing source does not stop the loop; its fault is collected, and the rest are
            // still built and saved.
            failures.append(fault);
            continue;
        }
        const doc::SaveResult saved = doc::saveEwdFile(targetPath, document);
        if (!saved) {
            failures.append(QStringLiteral("%1.ewd：%2").arg(stem, saved.error));
            continue;
        }
        ++written;
        if (writtenFiles)
            writtenFiles->append(QFileInfo(targetPath).fileName());
    }
    // Any failure makes the result -1 even when other files were written; writtenFiles still names
    // those.
    if (!failures.isEmpty()) {
        fail(error, failures.join(QLatin1Char('\n')));
        return -1;
    }
    return written;
}

} // namespace corvalen
