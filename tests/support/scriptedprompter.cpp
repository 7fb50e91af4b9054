/*
 * Implements the recording test prompter. Each of the four prompt methods first appends a Call
 * describing what was asked, then takes the next answer from the front of its own queue, and falls
 * back to a default when that queue is empty. openFile and saveFile share one queue, so scripted
 * file answers are used in call order across both dialogs.
 */
#include "scriptedprompter.h"

namespace corvalen::test {

QStringList ScriptedPrompter::messages() const
{
    QStringList texts;
    for (const Call &call : calls)
        if (call.kind == Call::Message)
            texts << call.text;
    return texts;
}

Prompter::Answer ScriptedPrompter::message(QWidget *, const QString &text, const QString &title,
                                           Icon icon, Buttons buttons)
{
    calls.append({Call::Message, text, title, icon, buttons, {}, {}});
    // With nothing scripted, SaveDiscardCancel gives Discard, RestoreDiscard gives Cancel, YesNo
    // gives Yes, and any other button set gives Ok.
    if (messageAnswers.empty()) {
        if (buttons == Buttons::SaveDiscardCancel)
            return Answer::Discard;
        if (buttons == Buttons::RestoreDiscard)
            return Answer::Cancel;
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    const Answer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

bool ScriptedPrompter::input(QWidget *, const QString &title, const QString &prompt,
                             const QString &initial, QString *answer)
{
    calls.append({Call::Input, prompt, title, Icon::None, Buttons::OkCancel, initial, {}});
    if (inputAnswers.empty())
        return false;
    const InputAnswer scripted = inputAnswers.front();
    inputAnswers.pop_front();
    // A rejected scripted answer leaves *answer unchanged, and a null answer pointer is allowed.
    if (scripted.accepted && answer)
        *answer = scripted.text;
    return scripted.accepted;
}

Prompter::FileAnswer ScriptedPrompter::openFile(QWidget *, const FileDialog &dialog)
{
    calls.append({Call::OpenFile, {}, dialog.title, Icon::None, Buttons::Ok, {}, dialog});
    if (fileAnswers.empty())
        return {};
    const FileAnswer answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

Prompter::FileAnswer ScriptedPrompter::saveFile(QWidget *, const FileDialog &dialog)
{
    calls.append({Call::SaveFile, {}, dialog.title, Icon::None, Buttons::Ok, {}, dialog});
    if (fileAnswers.empty())
        return {};
    const FileAnswer answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

} // namespace corvalen::test
