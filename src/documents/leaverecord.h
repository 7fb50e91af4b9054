#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace corvalen {

class Prompter;

inline const QString kRecordModifiedQuestion = QStringLiteral("病历已修改，是否保存？");

/** The record on screen, as a command that would replace or hide it sees it. */
struct ShownRecord {
    bool modified = false;
    /** 文件 › 保存 would write it here: a record view, this user's right, a readable file. */
    bool savable = false;
    /** The save of 文件 › 保存; true when the record was written. */
    std::function<bool()> save;
    /** Run on 不保存, when the typed changes are given up. */
    std::function<void()> discarded = {};
};

/**
 * Whether the shown record may be left: a command that replaces the document, hides the document
 * area or ends the program asks this first and goes on only on true. A modified record that this
 * user may save in this view brings the question "病历已修改，是否保存？" (保存 / 不保存 / 取消,
 * information icon): 保存 saves as 文件 › 保存 does and allows leaving only when the save succeeded,
 * 不保存 allows it (after `discarded`), 取消 refuses. Where saving is refused anyway, nothing is asked.
 */
bool MayLeaveShownRecord(const ShownRecord &record, Prompter *prompter, QWidget *parent);

} // namespace corvalen
