/*
 * Maps a 格式模板 menu index to the title the doctor sees and the file stem, and builds the save
 * confirmation around that title.
 */
#include "templatemode.h"

#include "recordtypes.h"

namespace corvalen {

TemplateEditTarget TemplateTarget(int templateEntry,
                                  const std::function<QString(int creationEntry)> &addItemCaption)
{
    const auto entries = TemplateEntries();
    if (templateEntry < 0 || templateEntry >= static_cast<int>(entries.size()))
        return {};
    const TemplateEntry &entry = entries[static_cast<std::size_t>(templateEntry)];
    QString title = entry.title.toString();
    // A nonnegative titleFromCreation takes the title from that 添加 item's current caption; without
    // a callback, the entry's own caption is used instead.
    if (entry.titleFromCreation >= 0)
        title = addItemCaption ? addItemCaption(entry.titleFromCreation) : entry.caption.toString();
    return {title, entry.stem.toString()};
}

QString FormatTemplateSaveQuestion(const QString &title)
{
    return QStringLiteral("你确定要更改") + title
           + QStringLiteral("格式，并替换原有格式吗？\r\n       注意：更改后原格式不可恢复！");
}

} // namespace corvalen
