#pragma once

#include <QString>
#include <QStringList>

namespace corvalen {

namespace doc {
class EwdDocument;
}

/**
 * The installation's default format templates are kept as readable HTML sources
 * (templates/格式模板/<stem>.html) and turned into <stem>.ewd by these routines. Qt's HTML importer
 * loses what a template needs beyond its look, so the sources write it in a few conventions that a
 * pre-pass reads before the importer sees the text (templates/README.md describes them):
 *  - <table data-name="Tab4" …>: the name of a table (`DocSetTableCellText`), given by the order of
 *    the table tags, nested tables included, which is the order of EwdDocument::tables();
 *  - [[书签:名称]]text[[/书签]]: a bookmark over the text between the markers (often none);
 *  - [[页码]]: a page-number field (body, page header or footer);
 *  - <header>…</header> and <footer>…</footer>: the page header and footer, as HTML;
 *  - <meta name="page" content="paper=A4; orientation=portrait; margins=25,20,20,20; header=12;
 *    footer=10">: page set-up, lengths in millimetres (margins left, top, right, bottom);
 *  - <link rel="stylesheet" href="病历样式.css">: a style sheet beside the source, applied to body,
 *    header and footer;
 *  - <p>&nbsp;</p>: an empty writing line (the importer drops an empty paragraph; the space is removed);
 *  - HTML comments are notes for the maintainer and are dropped;
 *  - [[包含:公共/名称.html]]: replaced, before anything else is read, by that file (its comments
 *    dropped, its own includes resolved), relative to the including file's folder and never
 *    outside the source's folder; "..", absolute paths, missing files, cycles and more than 8
 *    levels are refused. Part files sit in a subfolder, so they are not built as templates.
 * Placeholders ("{姓名}") are plain text and need no convention.
 */

/**
 * Replaces the document with the template built from the source file. On failure returns false
 * with a Chinese text naming the file and the fault (unreadable file, bad UTF-8, unclosed or nested
 * bookmark, repeated bookmark or table name, a bad page set-up, a missing style sheet, a refused include); the
 * document is then empty.
 */
bool BuildTemplateFromSource(const QString &htmlPath, doc::EwdDocument &document, QString *error);

/**
 * Writes targetFolder/<stem>.ewd for every sourceFolder/<stem>.html whose .ewd the target folder
 * lacks (creating the folder when needed). An existing .ewd is never replaced, so a ward's edited
 * template is kept. Returns the number of files written, or -1 when the source folder cannot be
 * read or any source fails to build or save; the others are still written, and error lists every
 * failure, one per line. writtenFiles, when given, receives the name of every file written
 * ("病程记录.ewd"), in the order written.
 */
int BuildMissingFormatTemplates(const QString &sourceFolder, const QString &targetFolder, QString *error,
                                QStringList *writtenFiles = nullptr);

} // namespace corvalen
