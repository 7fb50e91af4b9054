#pragma once

#include <QString>

#include <functional>

namespace corvalen {

/**
 * Format-template editing: what a "格式模板" item opens and how "保 存" asks. The title is the name
 * under which the doctor sees the template (fixed, or the current caption of the type's "添加"
 * item for the eight renamable types); the stem alone names the file, so a renamed spare type
 * still opens and saves 机动1.ewd.
 */
struct TemplateEditTarget {
    QString title;
    QString stem;
};

/**
 * The title and stem of "格式模板" item `templateEntry` (index into TemplateEntries()); an index
 * outside the menu gives empty texts. `addItemCaption` gives the current caption of a "添加" item.
 */
TemplateEditTarget TemplateTarget(int templateEntry,
                                  const std::function<QString(int creationEntry)> &addItemCaption);

/** The confirmation of "保 存" (and of "保存格式"): the title inside the fixed text. */
QString FormatTemplateSaveQuestion(const QString &title);

} // namespace corvalen
