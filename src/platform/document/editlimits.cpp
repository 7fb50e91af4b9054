#include "editlimits.h"

#include "ewddocument.h"
#include "ewdformat.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace corvalen::doc {

namespace {

QString refusal(EwdLimit limit, const QString &edit, const QString &verb)
{
    return edit + QStringLiteral("会使病历超出") + ewdLimitText(limit) + QStringLiteral("，病历将无法保存，所以没有")
        + verb + QStringLiteral("。");
}

// Inserts the fragment in place of the cursor's selection when the record stays within its limits
// with it; the limit it would break otherwise. The fragment is measured in a text of its own, which
// is never laid out, so a paste beyond the limits costs no layout of the record.
EwdLimit insertWithin(EwdDocument &doc, QTextCursor &cursor, const QTextDocumentFragment &fragment)
{
    ArchiveTextDocument measured;
    measured.setDefaultFont(cursor.document()->defaultFont());
    QTextCursor(&measured).insertFragment(fragment);
    const EwdLimit limit = ewdLimitAfterInsert(doc, cursor, measured);
    if (limit != EwdLimit::None)
        return limit;
    cursor.beginEditBlock();
    cursor.insertFragment(fragment);
    cursor.endEditBlock();
    return EwdLimit::None;
}

// The HTML without its <style> elements; inline styles stay.
QString withoutStyleSheets(QString html)
{
    static const QRegularExpression sheets(QStringLiteral("<style\\b.*?(</style\\s*>|$)"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    return html.remove(sheets);
}

} // namespace

QString insertMimeDataChecked(EwdDocument &doc, QTextCursor &cursor, const QMimeData *source)
{
    if (!source || cursor.isNull())
        return {};
    QTextDocumentFragment fragment;
    bool read = false;
    bool trimmed = false;
    QString message = ewdtext::pasteTrimmed;
    // The order Qt's text control reads a clipboard in.
    const QStringList formats = source->formats();
    if (!formats.isEmpty() && formats.first() == QLatin1String("text/markdown")) {
        fragment = QTextDocumentFragment::fromMarkdown(QString::fromUtf8(source->data(QStringLiteral("text/markdown"))));
        read = true;
    } else {
        QString html;
        if (source->hasFormat(QStringLiteral("application/x-qrichtext")))
            html = QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />")
                + QString::fromUtf8(source->data(QStringLiteral("application/x-qrichtext")));
        else if (source->hasHtml())
            html = source->html();
        if (!html.isEmpty()) {
            // A web page's style sheets and tables can cost Qt's HTML reader seconds and hundreds of
            // megabytes before anything could be checked. Beyond what the reader parses, the page
            // goes in without its style sheets (a browser copies the whole site's), else as text.
            if (htmlWithinEwdLimits(html)) {
                fragment = QTextDocumentFragment::fromHtml(html, cursor.document());
                read = true;
            } else if (const QString plain = withoutStyleSheets(html); htmlWithinEwdLimits(plain)) {
                fragment = QTextDocumentFragment::fromHtml(plain, cursor.document());
                read = true;
                trimmed = true;
                message = ewdtext::pasteWithoutStyles;
            } else {
                trimmed = true;
            }
        }
    }
    if (!read) {
        const QString text = source->text();
        if (text.isNull())
            return trimmed ? QStringLiteral("粘贴的网页格式过于复杂，又没有可粘贴的文字，所以没有粘贴。") : QString();
        fragment = QTextDocumentFragment::fromPlainText(normalizeLineBreaks(text));
    }
    if (const EwdLimit limit = insertWithin(doc, cursor, fragment); limit != EwdLimit::None)
        return refusal(limit, QStringLiteral("粘贴的内容"), QStringLiteral("粘贴"))
            + QStringLiteral("请分几次粘贴较少的内容。");
    return trimmed ? message : QString();
}

QString insertTextChecked(EwdDocument &doc, QTextCursor &cursor, const QString &text)
{
    if (cursor.isNull() || text.isEmpty())
        return {};
    const QTextDocumentFragment fragment = QTextDocumentFragment::fromPlainText(normalizeLineBreaks(text));
    // Plain text takes the cursor's character format, as typing does.
    ArchiveTextDocument measured;
    measured.setDefaultFont(cursor.document()->defaultFont());
    QTextCursor(&measured).insertFragment(fragment);
    if (const EwdLimit limit = ewdLimitAfterInsert(doc, cursor, measured); limit != EwdLimit::None)
        return refusal(limit, QStringLiteral("插入的内容"), QStringLiteral("插入"));
    cursor.beginEditBlock();
    cursor.insertText(normalizeLineBreaks(text));
    cursor.endEditBlock();
    return {};
}

QString replaceAllRefusal(const EwdDocument &doc, const QTextDocument *text, const QString &search,
                          const QString &replacement, QTextDocument::FindFlags flags)
{
    const EwdLimit limit = ewdLimitAfterReplace(doc, search, replacement, flags, text);
    return limit == EwdLimit::None ? QString() : refusal(limit, QStringLiteral("全部替换"), QStringLiteral("替换"));
}

} // namespace corvalen::doc
