#pragma once

#include "prompter.h"

#include <QList>
#include <QString>

#include <deque>

namespace corvalen::test {

/**
 * A Prompter that records every call and answers from a script. Unscripted questions are answered
 * with Ok (messages), Yes (yes/no questions), Discard (保存 / 不保存 / 取消, the answer that goes on
 * as the window did before it asked), Cancel (恢复 / 放弃: undecided, the recovery copy stays) and
 * cancel (input boxes, file dialogs), so a test only scripts what it cares about.
 */
class ScriptedPrompter final : public Prompter {
public:
    struct Call {
        enum Kind { Message, Input, OpenFile, SaveFile } kind;
        QString text;      // message text or input prompt
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QString initial;   // input initial text
        FileDialog dialog; // file dialogs
    };
    struct InputAnswer {
        bool accepted;
        QString text;
    };

    QList<Call> calls;
    std::deque<Answer> messageAnswers;
    std::deque<InputAnswer> inputAnswers;
    std::deque<FileAnswer> fileAnswers;

    /** The texts of the message boxes shown, in order. */
    QStringList messages() const;
    void clear() { calls.clear(); }

    Answer message(QWidget *parent, const QString &text, const QString &title, Icon icon,
                   Buttons buttons) override;
    bool input(QWidget *parent, const QString &title, const QString &prompt, const QString &initial,
               QString *answer) override;
    FileAnswer openFile(QWidget *parent, const FileDialog &dialog) override;
    FileAnswer saveFile(QWidget *parent, const FileDialog &dialog) override;
};

} // namespace corvalen::test
