/*
 * Decides whether a command may leave the shown record; a save, discard or cancel question is
 * asked only for a modified, savable record when a prompter exists.
 */
#include "leaverecord.h"

#include "prompter.h"

namespace corvalen {

bool MayLeaveShownRecord(const ShownRecord &record, Prompter *prompter, QWidget *parent)
{
    if (!record.modified || !record.savable || !prompter)
        return true;
    switch (prompter->message(parent, kRecordModifiedQuestion, {}, Prompter::Icon::Information,
                              Prompter::Buttons::SaveDiscardCancel)) {
    case Prompter::Answer::Save:
        // A missing save callback counts as a failed save, so the record is not left.
        return record.save && record.save();
    case Prompter::Answer::Discard:
        if (record.discarded)
            record.discarded();
        return true;
    default:
        return false;
    }
}

} // namespace corvalen
